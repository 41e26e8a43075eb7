#pragma once

// Where the navigation entries stand in a strip of a given width: 85 pixels
// apart and 86 wide from x 5 where there is room (the strip's look at its
// design width), narrower where there is not, so that every entry stays in
// the strip and nothing scrolls sideways.

#include <Qt>

#include <span>

// An entry of the navigation strip: the page's navigation name, its
// caption, its x at the design width, and its key (Ctrl+ that key).  An
// entry added here gets its place, picture (":/images/nav_<name>.svg"),
// caption, keyboard target and shortcut.
struct NavEntry
{
    const char *name;
    const char *label;
    int x;
    Qt::Key key;
    const char *shown; // the key as the tooltip names it
};

// The entries in strip order.
std::span<const NavEntry> NavEntries();

struct NavStripLayout
{
    int first = 5;     // x of the first entry
    int step = 85;     // from one entry's x to the next
    int width = 86;    // of each entry
    int contentWidth = 945; // of the strip's content
};

// The least entry width; a strip narrower than that many entries scrolls.
constexpr int kLeastNavEntryWidth = 60;

NavStripLayout LayOutNavStrip(int stripWidth, int entries);
