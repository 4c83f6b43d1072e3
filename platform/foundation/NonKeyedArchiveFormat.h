#pragma once

// Byte-level facts of the non-keyed archive format, shared by its reader and writer.
//
// An archive is a header followed by groups; a group is a type-code string followed by one
// value per code. A head byte either is a small integer itself or one of the tags below.
// Strings and objects seen before are written again as reference numbers, starting at
// firstReference, in two separate tables: one for shared strings (type codes, class names,
// C-string contents), one for objects, classes and C strings, numbered as they appear.
namespace NonKeyedArchiveFormat {

inline constexpr unsigned char streamerVersion = 4;
inline constexpr char littleEndianSignature[] = "streamtyped";
inline constexpr char bigEndianSignature[] = "typedstream";
inline constexpr int signatureLength = 11;
inline constexpr int systemVersion = 1000;

inline constexpr signed char tagInteger2 = -127;    // 0x81: two-byte integer follows
inline constexpr signed char tagInteger4 = -126;    // 0x82: four-byte integer follows
inline constexpr signed char tagReal = -125;        // 0x83: float or double follows
inline constexpr signed char tagNew = -124;         // 0x84: a new string, class or object follows
inline constexpr signed char tagNil = -123;         // 0x85: nil
inline constexpr signed char tagEndOfObject = -122; // 0x86
inline constexpr signed char tagInteger8 = -121;    // 0x87: eight-byte integer follows (64-bit types)
inline constexpr int firstTag = -128;
inline constexpr int lastTag = -111;
inline constexpr int firstReference = -110; // 0x92 is reference number 0

inline bool isTag(signed char head)
{
    return head >= firstTag && head <= lastTag;
}

// The classes the program archives and the chains they are written with (class, then its
// superclasses up to the root), with the class versions the platform writes.
struct ClassLink {
    const char* name;
    int version;
};
inline constexpr ClassLink objectClass{"NSObject", 0};
inline constexpr ClassLink dictionaryChain[] = {{"NSDictionary", 0}, objectClass};
inline constexpr ClassLink mutableDictionaryChain[] = {{"NSMutableDictionary", 0}, {"NSDictionary", 0}, objectClass};
inline constexpr ClassLink stringChain[] = {{"NSString", 1}, objectClass};
inline constexpr ClassLink mutableStringChain[] = {{"NSMutableString", 1}, {"NSString", 1}, objectClass};
inline constexpr ClassLink numberChain[] = {{"NSNumber", 0}, {"NSValue", 0}, objectClass};

} // namespace NonKeyedArchiveFormat
