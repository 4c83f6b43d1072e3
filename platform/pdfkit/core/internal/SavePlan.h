#pragma once

#include <cstdint>

namespace zvmu {

// Which way a save writes the file.
enum class SaveRoute : uint8_t {
    // The opened bytes as they are, with an update holding the changes appended: every object
    // keeps its number and the file its first bytes.
    AppendedUpdate,
    // The whole file, packed from the opened bytes and an update of the changes opened apart from
    // the document, whose lock stays free meanwhile.
    WholeApart,
    // The whole file, packed from the open document under its lock (MuPDF's whole file, packed,
    // where the document cannot be packed straight).
    WholeFromDocument,
    // The whole file of an encrypted document, under its own encryption where that can be kept,
    // else encrypted anew.
    WholeEncrypted,
};

// Why a save writes the whole file rather than an update.
enum class WholeFileReason : uint8_t {
    None,              // it does not: an update serves
    Asked,             // the caller asked for the whole file
    NoOpenedBytes,     // the document reads no file an update could follow
    CannotAppend,      // MuPDF had to repair the file, or cannot append to it
    ReadsOwnUpdate,    // the file was written whole before, and stays so
    PageRemoved,       // a page the file holds is out of the document: it must not linger in the file
    ObjectsUnreadable, // what the document reaches cannot be read
    AnnotationRemoved, // an annotation the file holds is out of the document
    UpdateFailed,      // MuPDF could not write the update
    UpdateTooLarge,    // the update has grown past a share of the file
    UpdateUnopenable,  // the encrypted file with the update would not open with its password
};

// A save's route and why it was taken.
struct SavePlan {
    SaveRoute route = SaveRoute::AppendedUpdate;
    WholeFileReason why = WholeFileReason::None;

    bool operator==(const SavePlan&) const = default;
};

// The route for a save whose whole file is wanted for `why` (None: an update serves). An
// encrypted document is written whole under its encryption; another apart from the document
// where its changes could be taken out for that (`madeApart`).
constexpr SavePlan planSave(WholeFileReason why, bool encrypted, bool madeApart)
{
    if (why == WholeFileReason::None)
        return {SaveRoute::AppendedUpdate, why};
    if (encrypted)
        return {SaveRoute::WholeEncrypted, why};
    return {madeApart ? SaveRoute::WholeApart : SaveRoute::WholeFromDocument, why};
}

// A name for logs.
constexpr const char* wholeFileReasonName(WholeFileReason why)
{
    switch (why) {
    case WholeFileReason::None:
        return "none";
    case WholeFileReason::Asked:
        return "asked";
    case WholeFileReason::NoOpenedBytes:
        return "no opened bytes";
    case WholeFileReason::CannotAppend:
        return "cannot append";
    case WholeFileReason::ReadsOwnUpdate:
        return "reads its own update";
    case WholeFileReason::PageRemoved:
        return "page removed";
    case WholeFileReason::ObjectsUnreadable:
        return "objects unreadable";
    case WholeFileReason::AnnotationRemoved:
        return "annotation removed";
    case WholeFileReason::UpdateFailed:
        return "update failed";
    case WholeFileReason::UpdateTooLarge:
        return "update too large";
    case WholeFileReason::UpdateUnopenable:
        return "update unopenable";
    }
    return "?";
}

} // namespace zvmu
