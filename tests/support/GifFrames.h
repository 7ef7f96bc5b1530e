#pragma once
// The frames of a GIF file as a viewer shows them: each image put over the picture before it
// (the recordings keep what they do not cover), in the system's colour layout, with their
// delays in hundredths of a second.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::testing {

struct TGifFrames {
  int32_t Width = 0, Height = 0;
  std::vector<std::vector<uint32_t>> Frames;  // Width x Height pixels each
  std::vector<int32_t> Delays;
  std::string Error;  // why the file could not be read; "" when it could
};

inline TGifFrames ReadGifFrames(const std::string& hostPath) {
  TGifFrames out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(hostPath.c_str(), &error);
  if (!gif) {
    out.Error = GifErrorString(error);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.Error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return out;
  }
  out.Width = gif->SWidth;
  out.Height = gif->SHeight;
  std::vector<uint32_t> picture(static_cast<size_t>(out.Width) * out.Height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
        picture[static_cast<size_t>(d.Top + y) * out.Width + d.Left + x] =
            c.Red | (c.Green << 8) | (c.Blue << 16);
      }
    out.Frames.push_back(picture);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    out.Delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace kelvo::testing
