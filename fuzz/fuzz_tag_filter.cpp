// Player tags from the network: the shared filter, the service's own check and the canonical key.
#include "FuzzInput.h"
#include "online/tags/TagFilter.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"

using Velmora::Tsubaro::TagFilter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view tag = AsText(data, size);
    const TagFilter& filter = TagFilter::Standard();
    (void)filter.Check(tag);
    (void)filter.Check(tag, TagFilter::Characters::Unchecked);
    (void)tsubaro::service::CheckTag(tag);
    if (const auto key = tsubaro::service::TagKey(std::string(tag))) {
        // The canonical form is a fixed point: folding it again changes nothing.
        const auto again = tsubaro::service::TagKey(*key);
        if (!again || *again != *key) __builtin_trap();
    }
    return 0;
}
