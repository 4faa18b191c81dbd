// Page placement and the streaming resampler.
#include "page_placement.h"

namespace inkband::readers {

struct PagePlacement {
  ImageReader *reader = nullptr;
  PlacementOptions options;
};

void PagePlacementDeleter::operator()(PagePlacement *placement) const { delete placement; }

PagePlacementPtr OpenPagePlacement(ImageReader &reader, const PlacementOptions &options, std::string *error) {
  error->clear();
  return PagePlacementPtr(new PagePlacement{&reader, options});
}

bool NextPage(PagePlacement &placement, PageInfo *page, std::string *error) {
  (void)placement;
  (void)page;
  *error = "page placement not yet available";
  return false;
}

bool ReadPageRow(PagePlacement &placement, void *row, std::string *error) {
  (void)placement;
  (void)row;
  *error = "page placement not yet available";
  return false;
}

}  // namespace inkband::readers
