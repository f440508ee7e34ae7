#include "service/JpegCheck.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace tsubaro::service {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// check. Nothing between the jump and its target owns memory outside libjpeg's own pools.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void Fail(j_common_ptr info) {
    auto* jump = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, jump->message);
    std::longjmp(jump->back, 1);
}

// Warnings (truncated or corrupt data) are counted by libjpeg; keep the first one's text
// instead of printing it.
void KeepFirstMessage(j_common_ptr info) {
    auto* jump = reinterpret_cast<ErrorJump*>(info->err);
    if (jump->message[0] == '\0') (*info->err->format_message)(info, jump->message);
}

}  // namespace

std::optional<std::string> JpegRefusal(std::string_view bytes, int maxSide) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return "not a JPEG file";
    jpeg_decompress_struct info{};
    ErrorJump jump{};
    info.err = jpeg_std_error(&jump.manager);
    jump.manager.error_exit = Fail;
    jump.manager.output_message = KeepFirstMessage;
    if (setjmp(jump.back)) {
        jpeg_destroy_decompress(&info);
        return std::string("the JPEG does not decode: ") + jump.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const auto width = static_cast<long>(info.image_width);
    const auto height = static_cast<long>(info.image_height);
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        jpeg_destroy_decompress(&info);
        return "the JPEG is " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels; the game shows at most " + std::to_string(maxSide) + " a side";
    }
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    const long warnings = jump.manager.num_warnings;
    jpeg_destroy_decompress(&info);
    if (warnings > 0) return std::string("the JPEG is damaged: ") + jump.message;
    return std::nullopt;
}

}  // namespace tsubaro::service
