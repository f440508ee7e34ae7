// Player tags from the network: the shared filter, the service's own check and the canonical key.
#include <span>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "online/StaticData.h"
#include "online/tags/TagFilter.h"
#include "online/tags/WordList.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"

using Velmora::Tsubaro::ParseWordList;
using Velmora::Tsubaro::StaticData;
using Velmora::Tsubaro::TagFilter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view tag = AsText(data, size);
    const TagFilter& filter = TagFilter::Standard();
    const auto first = filter.Check(tag);
    // The verdict is a function of the tag alone.
    if (filter.Check(tag).verdict != first.verdict) __builtin_trap();
    (void)filter.Check(tag, TagFilter::Characters::Unchecked);
    (void)tsubaro::service::CheckTag(tag);
    if (const auto key = tsubaro::service::TagKey(std::string(tag))) {
        // The canonical form is a fixed point: folding it again changes nothing.
        const auto again = tsubaro::service::TagKey(*key);
        if (!again || *again != *key) __builtin_trap();
    }
    // The same bytes as a word list, with its "~" entries and "+" excuses, checking them as a tag.
    if (size <= 512) {
        const std::vector<std::string> lines = ParseWordList(tag);
        const TagFilter own(StaticData::ALLOWED_WORDS, std::span<const std::string>(lines));
        (void)own.Check(tag, TagFilter::Characters::Unchecked);
    }
    return 0;
}
