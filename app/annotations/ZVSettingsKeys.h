/*
 * Holds the key texts under which annotation settings are stored, grouped by kind of annotation.
 * Code that writes a setting and code that reads it meet through the same text, so both should use
 * the constant and not a literal. Being inline, each constant is a single object however many
 * source files include the header.
 */
#pragma once

// Names of the user defaults that give new annotations their author and style. The pickers
// write them, annotation creation reads them, and ZVDefaults registers their starting values.
inline constexpr char ZVUserNameKey[] = "UserName";

// Renaming a constant changes nothing stored, but changing its text would leave values saved under
// the old text unread.
inline constexpr char ZVAnnHighlightColorKey[] = "Ann_HighlightColor";
inline constexpr char ZVAnnUnderlineColorKey[] = "Ann_UnderlineColor";
inline constexpr char ZVAnnStrikeOutColorKey[] = "Ann_StrikeOutColor";

inline constexpr char ZVAnnFreeTextFontNameKey[] = "Ann_FreeTextFontName";
inline constexpr char ZVAnnFreeTextFontSizeKey[] = "Ann_FreeTextFontSize";
inline constexpr char ZVAnnFreeTextColorKey[] = "Ann_FreeTextColor";
inline constexpr char ZVAnnFreeTextBackgroundColorKey[] = "Ann_FreeTextBackgroundColor";
inline constexpr char ZVAnnFreeTextDefaultContentsKey[] = "Ann_FreeTextDefaultContents";

inline constexpr char ZVAnnTextIconTypeKey[] = "Ann_TextIconType";
inline constexpr char ZVAnnTextDefaultContentsKey[] = "Ann_TextDefaultContents";

inline constexpr char ZVAnnInkColorKey[] = "Ann_InkColor";
inline constexpr char ZVAnnInkLineWidthKey[] = "Ann_InkLineWidth";

inline constexpr char ZVAnnLineColorKey[] = "Ann_LineColor";
// The doubled word is the kind followed by the setting: Line and LineWidth, just as Circle and
// LineWidth make the circle's key.
inline constexpr char ZVAnnLineLineWidthKey[] = "Ann_LineLineWidth";
inline constexpr char ZVAnnLineLineTypeKey[] = "Ann_LineLineType";
inline constexpr char ZVAnnLineArrowTypeKey[] = "Ann_LineArrowType";

inline constexpr char ZVAnnCircleColorKey[] = "Ann_CircleColor";
inline constexpr char ZVAnnCircleInteriorColorKey[] = "Ann_CircleInteriorColor";
inline constexpr char ZVAnnCircleLineWidthKey[] = "Ann_CircleLineWidth";
inline constexpr char ZVAnnCircleLineTypeKey[] = "Ann_CircleLineType";

// These match the circle's keys setting for setting, but their texts differ, so a value stored for
// one kind does not affect the other.
inline constexpr char ZVAnnSquareColorKey[] = "Ann_SquareColor";
inline constexpr char ZVAnnSquareInteriorColorKey[] = "Ann_SquareInteriorColor";
inline constexpr char ZVAnnSquareLineWidthKey[] = "Ann_SquareLineWidth";
inline constexpr char ZVAnnSquareLineTypeKey[] = "Ann_SquareLineType";
