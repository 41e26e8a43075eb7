#include "core/rules/navstrip.h"

#include <algorithm>

NavStripLayout LayOutNavStrip(int stripWidth, int entries)
{
    NavStripLayout layout;
    if (entries <= 0)
        return layout;
    // 4 pixels stay free after the last entry, as at the design width.
    const int room = stripWidth - layout.first - 4;
    if (room < (entries - 1) * layout.step + layout.width) {
        layout.width = std::max(kLeastNavEntryWidth, room / entries);
        layout.step = layout.width;
    }
    layout.contentWidth = layout.first + (entries - 1) * layout.step + layout.width + 4;
    return layout;
}
