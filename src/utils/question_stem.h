#pragma once

#include "utils/json.h"

#include <QString>

namespace question {

// The stem of a practice or review question as one HTML text, from the map that holds its
// "caption" and "children" (a practice question's "content"."content", a review question's
// "content"): the caption, then for each sub-question k (from 1) "<br>(" k ")" and the
// sub-question's own "content"."caption". Missing parts count as empty text.
QString stemHtml(const Json &stem);

} // namespace question
