#pragma once
// The image viewer's conversion of a camera frame: the JPEG the camera sent, scaled down to the
// picture's 326 x 256 pixels with the bilinear filter and encoded as a BMP for display. Both are
// held in memory here; the viewer stores the files through the program's file door.
// This file pair is the program's only user of FreeImage.
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where the viewer keeps a frame as received and as shown (relative to the program's folder);
// each frame overwrites both.
inline constexpr char kFromCameraFile[] = "Data/Images/fromCamera.jpg";
inline constexpr char kToDisplayFile[] = "Data/Images/toDisplay.bmp";

inline constexpr int kDisplayWidth = 326;
inline constexpr int kDisplayHeight = 256;

// The library set up for one dialog: made when the dialog is made and gone when it ends, so
// FreeImage is set up once and released once however often the dialog initialises. One object
// converts on one thread at a time.
class ImageConversion {
  public:
    ImageConversion();
    ~ImageConversion();
    ImageConversion(const ImageConversion&) = delete;
    ImageConversion& operator=(const ImageConversion&) = delete;

    // Loads the JPEG's bytes, scales the picture, encodes the result as a BMP file's bytes into
    // bmp and unloads both bitmaps. A picture whose header declares more than maxWidth x
    // maxHeight pixels is refused before its pixels are decoded. Nothing on success, else what
    // failed (naming the JPEG as name), for the driver error log; bmp is then empty.
    std::optional<std::string> toDisplayBmp(std::span<const unsigned char> jpeg, const std::string& name,
                                            int maxWidth, int maxHeight,
                                            std::vector<unsigned char>& bmp) const;
};
