#include "core/picture/JpegDecode.h"

#include "core/picture/PictureHeaderCheck.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>  // after <cstdio>: it uses FILE
#include <jerror.h>

namespace {

// libjpeg's working memory beyond which a decode fails (progressive
// pictures keep all their coefficients; a 12 MP one needs about 36 MB).
constexpr long kMaxDecoderMemory = 256L << 20;

// One decompression. libjpeg reports fatal errors through error_exit, which
// must not return: it jumps back to `failed`, which the decoding function
// set. Between setjmp and that jump only libjpeg's C frames and frames whose
// objects have trivial destructors may run, so the jump skips no
// destructor.
struct Session {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf failed{};
    volatile bool created = false;

    Session() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = &Session::Fail;
        errors.output_message = &Session::Ignore;  // warnings are not shown
        info.client_data = this;
    }
    ~Session() {
        if (created) jpeg_destroy_decompress(&info);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[noreturn]] static void Fail(j_common_ptr common) {
        std::longjmp(static_cast<Session*>(common->client_data)->failed, 1);
    }
    static void Ignore(j_common_ptr) {}

    // The whole picture is in memory: running out of bytes means it was cut,
    // which fails the decode (libjpeg's own memory source would make up an
    // end and go on).
    static void Nothing(j_decompress_ptr) {}
    static boolean NoMoreData(j_decompress_ptr decompress) {
        ERREXIT(decompress, JERR_INPUT_EOF);
        return FALSE;
    }
    static void Skip(j_decompress_ptr decompress, long count) {
        if (count <= 0) return;
        jpeg_source_mgr* source = decompress->src;
        if (static_cast<unsigned long>(count) > source->bytes_in_buffer) ERREXIT(decompress, JERR_INPUT_EOF);
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<size_t>(count);
    }
};

bool IsJpeg(const void* bytes, size_t count) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return bytes && count >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool TakenColours(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

// Runs after setjmp: may jump back. Makes the decompressor, points it at the
// bytes and reads the header; false for a picture that is not taken.
bool Start(Session& session, const void* bytes, size_t count) {
    jpeg_create_decompress(&session.info);
    session.created = true;
    session.info.mem->max_memory_to_use = kMaxDecoderMemory;
    session.source.next_input_byte = static_cast<const JOCTET*>(bytes);
    session.source.bytes_in_buffer = count;
    session.source.init_source = &Session::Nothing;
    session.source.fill_input_buffer = &Session::NoMoreData;
    session.source.skip_input_data = &Session::Skip;
    session.source.resync_to_restart = &jpeg_resync_to_restart;
    session.source.term_source = &Session::Nothing;
    session.info.src = &session.source;
    return jpeg_read_header(&session.info, TRUE) == JPEG_HEADER_OK && TakenColours(session.info.jpeg_color_space) &&
           session.info.image_width > 0 && session.info.image_height > 0;
}

// Runs after setjmp: may jump back. Decodes into `out`, whose pixel storage
// the caller made for the output size.
bool ReadRows(Session& session, JpegPixels& out) {
    jpeg_decompress_struct& info = session.info;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.pixels[size_t(info.output_scanline) * size_t(out.width)]);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
    }
    return true;
}

}  // namespace

bool ReadJpegSize(const void* bytes, size_t count, int* width, int* height) noexcept {
    if (!IsJpeg(bytes, count)) return false;
    Session session;
    if (setjmp(session.failed)) return false;
    if (!Start(session, bytes, count)) return false;
    if (width) *width = int(session.info.image_width);
    if (height) *height = int(session.info.image_height);
    return true;
}

int JpegReductionFor(int width, int height, int minWidth, int minHeight) noexcept {
    for (int reduction = 8; reduction > 1; reduction /= 2) {
        // libjpeg rounds the reduced size up.
        if ((width + reduction - 1) / reduction >= minWidth && (height + reduction - 1) / reduction >= minHeight)
            return reduction;
    }
    return 1;
}

bool DecodeJpegReduced(const void* bytes, size_t count, int reduction, JpegPixels& out) noexcept {
    out = JpegPixels{};
    if (!IsJpeg(bytes, count) || (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8)) return false;
    Session session;
    if (setjmp(session.failed)) {
        out = JpegPixels{};
        return false;
    }
    if (!Start(session, bytes, count)) return false;
    session.info.scale_num = 1;
    session.info.scale_denom = unsigned(reduction);
    session.info.out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&session.info);
    const uint64_t pixels = uint64_t(session.info.output_width) * session.info.output_height;
    if (pixels > kMaxPicturePixels) return false;
    // The pixel storage is the caller's object, so the jump skips no
    // destructor; a failed allocation ends the decode like a damaged picture.
    out.width = int(session.info.output_width);
    out.height = int(session.info.output_height);
    try {
        out.pixels.resize(size_t(pixels));
    } catch (const std::bad_alloc&) {
        out = JpegPixels{};
        return false;
    }
    if (!jpeg_start_decompress(&session.info) || !ReadRows(session, out)) {
        out = JpegPixels{};
        return false;
    }
    return true;
}
