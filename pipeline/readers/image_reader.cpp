// Format detection and the calls every reader shares.
#include "image_reader.h"

namespace inkband::readers {

std::unique_ptr<ImageReader> OpenImageReader(std::FILE *file, std::string name, const ReaderLimits &limits,
                                             std::string *error) {
  (void)file;
  (void)limits;
  *error = name + ": no image readers yet";
  return nullptr;
}

bool NextImage(ImageReader &reader, ImageInfo *info, std::string *error) { return reader.Next(info, error); }

bool ReadRow(ImageReader &reader, void *row, std::string *error) { return reader.Read(row, error); }

}  // namespace inkband::readers
