/*
 * Builds in memory a small PDF without pages that carries a document's encryption dictionary and
 * /ID. encryptionOnlyFile writes the objects, the cross-reference table and the trailer;
 * printEncryption fills the dictionary, copying ordinary entries through printDirect and taking
 * the password entries from MuPDF's unlocked state. Helpers report trouble by throwing, and
 * encryptionOnlyFile catches that and answers with an empty array.
 */
#include "pdfkit/core/internal/EncryptionSource.h"

namespace zvmu {

namespace {

// The object with every reference in it replaced by what it refers to (the encryption
// dictionary may keep its crypt filters elsewhere in the file). Throws: only inside fz_try.
void printDirect(fz_context* c, fz_output* out, pdf_obj* obj, int depth)
{
    obj = pdf_resolve_indirect(c, obj);
    // Bounds the recursion: references that lead back to themselves end in a throw instead of
    // using up the stack.
    if (depth > 8)
        fz_throw(c, FZ_ERROR_GENERIC, "encryption dictionary nested too deep");
    if (pdf_is_dict(c, obj)) {
        fz_write_string(c, out, "<<");
        for (int i = 0; i < pdf_dict_len(c, obj); ++i) {
            pdf_print_obj(c, out, pdf_dict_get_key(c, obj, i), 1, 1);
            // Without the space a key and a number would run together: /V and 4 would read as the
            // name /V4.
            fz_write_string(c, out, " ");
            printDirect(c, out, pdf_dict_get_val(c, obj, i), depth + 1);
        }
        fz_write_string(c, out, ">>");
    } else if (pdf_is_array(c, obj)) {
        fz_write_string(c, out, "[");
        for (int i = 0; i < pdf_array_len(c, obj); ++i) {
            printDirect(c, out, pdf_array_get(c, obj, i), depth + 1);
            fz_write_string(c, out, " ");
        }
        fz_write_string(c, out, "]");
    } else {
        pdf_print_obj(c, out, obj, 1, 1);
    }
}

void printHex(fz_context* c, fz_output* out, const unsigned char* bytes, int length)
{
    fz_write_string(c, out, "<");
    // Two digits per byte, zero-padded: 0x0a must come out as "0a", or the digits after it would
    // pair up wrongly.
    for (int i = 0; i < length; ++i)
        fz_write_printf(c, out, "%02x", bytes[i]);
    fz_write_string(c, out, ">");
}

// /Perms of a revision 5 or 6 dictionary: the permissions encrypted with the file's key, which
// MuPDF does not keep once it has read them.
const unsigned char* permissionsProof(fz_context* c, pdf_crypt* crypt, unsigned char out[16])
{
    const unsigned int p = unsigned(pdf_crypt_permissions(c, crypt));
    // The permissions go in lowest byte first: -44 is 0xffffffd4 and gives d4 ff ff ff. The format
    // leaves the last four bytes arbitrary; zeros make the result the same each time.
    unsigned char plain[16] = {(unsigned char)(p & 0xff),
                               (unsigned char)((p >> 8) & 0xff),
                               (unsigned char)((p >> 16) & 0xff),
                               (unsigned char)(p >> 24),
                               0xff,
                               0xff,
                               0xff,
                               0xff,
                               (unsigned char)(pdf_crypt_encrypt_metadata(c, crypt) ? 'T' : 'F'),
                               'a',
                               'd',
                               'b',
                               0,
                               0,
                               0,
                               0};
    fz_aes aes;
    unsigned char iv[16] = {0};
    if (fz_aes_setkey_enc(&aes, pdf_crypt_key(c, crypt), 256))
        fz_throw(c, FZ_ERROR_GENERIC, "cannot use the document's key");
    // One block under a zero IV comes out as plain ECB would give it, which is what the format
    // asks for.
    fz_aes_crypt_cbc(&aes, FZ_AES_ENCRYPT, 16, iv, plain, out);
    return out;
}

// The encryption dictionary with the keys that prove a password taken from what MuPDF unlocked
// the document with: a repair reads the dictionary again as an ordinary object, decrypting its
// strings, which were never encrypted, into nothing. Throws: only inside fz_try.
void printEncryption(fz_context* c, fz_output* out, pdf_obj* encrypt, pdf_crypt* crypt)
{
    const int r = pdf_crypt_revision(c, crypt);
    unsigned char perms[16];
    // From revision 5 on, /O and /U hold a 32-byte hash and two 8-byte salts, 48 bytes together;
    // before that they are 32 bytes.
    const int passwordLength = r >= 5 ? 48 : 32;
    struct Proof {
        pdf_obj* key;
        const unsigned char* bytes;
        int length;
    };
    // A length of 0 leaves an entry out, so below revision 5 just /O and /U are written. The
    // /Perms pointer leads into `perms`, which has to live until the last loop is done.
    const Proof proofs[] = {
        {PDF_NAME(O), pdf_crypt_owner_password(c, crypt), passwordLength},
        {PDF_NAME(U), pdf_crypt_user_password(c, crypt), passwordLength},
        {PDF_NAME(OE), pdf_crypt_owner_encryption(c, crypt), r >= 5 ? 32 : 0},
        {PDF_NAME(UE), pdf_crypt_user_encryption(c, crypt), r >= 5 ? 32 : 0},
        {PDF_NAME(Perms), permissionsProof(c, crypt, perms), r >= 5 ? 16 : 0},
    };
    encrypt = pdf_resolve_indirect(c, encrypt);
    fz_write_string(c, out, "<<");
    for (int i = 0; i < pdf_dict_len(c, encrypt); ++i) {
        pdf_obj* key = pdf_dict_get_key(c, encrypt, i);
        bool proof = false;
        // Entries named in `proofs` are skipped whatever their revision, since the loop below
        // writes them: copying them here as well would give the dictionary duplicate keys.
        for (const Proof& p : proofs)
            proof = proof || pdf_name_eq(c, key, p.key);
        if (!proof) {
            pdf_print_obj(c, out, key, 1, 1);
            fz_write_string(c, out, " ");
            printDirect(c, out, pdf_dict_get_val(c, encrypt, i), 1);
        }
    }
    for (const Proof& p : proofs) {
        if (p.length == 0)
            continue;
        pdf_print_obj(c, out, p.key, 1, 1);
        fz_write_string(c, out, " ");
        printHex(c, out, p.bytes, p.length);
    }
    fz_write_string(c, out, ">>");
}

} // namespace

QByteArray encryptionOnlyFile(fz_context* ctx, pdf_document* doc)
{
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    fz_var(buf);
    fz_var(out);
    fz_try(ctx)
    {
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        pdf_obj* encrypt = pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt));
        // Also throws where the trailer has no /Encrypt; the catch below turns that into the empty
        // result.
        if (!pdf_is_dict(ctx, encrypt) || !doc->crypt)
            fz_throw(ctx, FZ_ERROR_GENERIC, "not encrypted");
        buf = fz_new_buffer(ctx, 1024);
        out = fz_new_output_with_buffer(ctx, buf);
        fz_write_string(ctx, out, "%PDF-1.7\n");
        int64_t offsets[3];
        // Each offset is taken just before its object is written, because the table needs the
        // position of the object's first byte. The header is 9 bytes long, so the first is 9.
        offsets[0] = fz_tell_output(ctx, out);
        fz_write_string(ctx, out, "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
        offsets[1] = fz_tell_output(ctx, out);
        fz_write_string(ctx, out, "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n");
        offsets[2] = fz_tell_output(ctx, out);
        fz_write_string(ctx, out, "3 0 obj\n");
        printEncryption(ctx, out, encrypt, doc->crypt);
        fz_write_string(ctx, out, "\nendobj\n");
        const int64_t xref = fz_tell_output(ctx, out);
        fz_write_string(ctx, out, "xref\n0 4\n0000000000 65535 f \n");
        // A table entry must be exactly 20 bytes, which the space before the line break makes up:
        // "0000000009 00000 n " and the newline.
        for (int64_t offset : offsets)
            fz_write_printf(ctx, out, "%010ld 00000 n \n", long(offset));
        // /Size counts the free entry 0 as well as the three objects. The /ID has to be the
        // document's own, since up to revision 4 the key is derived from it.
        fz_write_string(ctx, out, "trailer\n<</Size 4/Root 1 0 R/Encrypt 3 0 R/ID ");
        printDirect(ctx, out, pdf_dict_get(ctx, trailer, PDF_NAME(ID)), 0);
        fz_write_printf(ctx, out, ">>\nstartxref\n%ld\n%%%%EOF\n", long(xref));
        // Closing flushes what is still pending into the buffer and can throw, so it belongs
        // inside the try; the drop runs on both paths.
        fz_close_output(ctx, out);
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buf);
        // The null marks the failure for the test below, as the exception goes no further.
        buf = nullptr;
    }
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    // The array takes its own copy of the bytes, so the buffer can be dropped right after.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(len));
    fz_drop_buffer(ctx, buf);
    return bytes;
}

} // namespace zvmu
