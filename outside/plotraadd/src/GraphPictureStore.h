// The graph pictures kept in a measurement application: each picture that
// EMFToBitmapToNorax renders is stored as a BMP image in the application's
// graph picture channel, in its first segment, so that it is saved with the
// measurement file. Only the newest picture of each size stays valid.
#pragma once

#include <norax/ZoChannelId.h>

#include <windows.h>

#include <cstdint>
#include <vector>

// The channel: a picture channel (quantity 65, class 4) told apart from the
// picture series of a measurement by its qualifier byte and its name.
ZoChannelId GraphPictureChannel();

// The bitmap as the bytes of a BMP file (24 bits per pixel, bottom-up rows);
// empty when the bitmap cannot be read.
std::vector<uint8_t> BmpFileBytes(HBITMAP bitmap);

// Stores the BMP bytes of a width x height picture in app; false when app
// names no measurement application, has no segment, or the channel cannot be
// made (the picture block class is registered by Plotra).
bool StoreGraphPicture(uint16_t app, const std::vector<uint8_t>& bmp, int32_t width,
                       int32_t height);
