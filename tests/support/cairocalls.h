#pragma once
// Counts of the calls the code under test makes into Cairo that cost the most in a paint: glyphs
// drawn and image surfaces made (every bitmap is one). Each test program carries the counting.
namespace tbtest {

struct CairoCalls {
    long glyphDraws = 0;    // cairo_show_glyphs
    long surfacesMade = 0;  // cairo_image_surface_create and cairo_image_surface_create_for_data
};

// The counts so far, over all threads.
CairoCalls cairoCalls();

}  // namespace tbtest
