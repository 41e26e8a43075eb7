/*
 * Holds the strip's entries and computes their spacing. A narrow strip gets equal, narrower
 * entries.
 */
#include "core/rules/navstrip.h"

#include <algorithm>

namespace {
// The x values advance by 85 from 5. The last entry, at 855, plus 86 wide and 4 free pixels, gives
// the default content width of 945.
const NavEntry kNavEntries[] = {
    {"home", "首页", 5, Qt::Key_1, "1"},         {"zjlx", "章节练习", 90, Qt::Key_2, "2"},
    {"mnkc", "模拟考场", 175, Qt::Key_3, "3"},   {"sjlx", "随机练习", 260, Qt::Key_4, "4"},
    {"kszn", "考试指南", 345, Qt::Key_5, "5"},   {"wdbj", "我的笔记", 430, Qt::Key_6, "6"},
    {"wdsc", "我的收藏", 515, Qt::Key_7, "7"},   {"ctcz", "错题重做", 600, Qt::Key_8, "8"},
    {"tjfx", "统计分析", 685, Qt::Key_9, "9"},   {"stcz", "试题查找", 770, Qt::Key_0, "0"},
    {"grzx", "个人中心", 855, Qt::Key_Minus, "-"},
};
} // namespace

std::span<const NavEntry> NavEntries()
{
    return kNavEntries;
}

NavStripLayout LayOutNavStrip(int stripWidth, int entries)
{
    NavStripLayout layout;
    if (entries <= 0)
        return layout;
    // 4 pixels stay free after the last entry, as at the design width.
    const int room = stripWidth - layout.first - 4;
    // For example, a 700-pixel strip with 11 entries leaves 691 of room, which is less than 936.
    // Width and step become 62, and the content width becomes 691. The 60 floor lets very narrow
    // strips overflow.
    if (room < (entries - 1) * layout.step + layout.width) {
        layout.width = std::max(kLeastNavEntryWidth, room / entries);
        layout.step = layout.width;
    }
    layout.contentWidth = layout.first + (entries - 1) * layout.step + layout.width + 4;
    return layout;
}
