#include "doc/text_style.h"


namespace av::doc {

CharStyle char_style_clone(const CharStyle& style) {
  return style;
}

}  // namespace av::doc
