// Where a text is read, and the one form of a figure of ppm on each: the windows group its
// thousands and join it to its unit with a no-break space (U+00A0), so that a wrapped line never
// leaves the unit alone; the command line keeps the plain digits that scripts have always read.
//
//   window:        "19,608 ppm", "-12,500 ppm", "6,250.5 ppm"
//   command line:  "19608 ppm",  "-12500 ppm",  "6250.5 ppm"
#pragma once

#include <string>
#include <string_view>

namespace vq::engine {

// Where a text is read: the window joins numbers to units with no-break spaces and has no
// options; the command line writes plain spaces and names the option an assumption comes from.
enum class TextSurface { Window, CommandLine };

// The figure written as plain `digits` ("19608", "-350", "6250.5") with its unit, as `surface`
// shows a figure of ppm.
std::string PpmText(std::string_view digits, TextSurface surface);

} // namespace vq::engine
