#pragma once

#include <QString>

namespace option {

// The label of the option at `index` (from 0): "A".."Z", then the characters that follow
// "Z" in code order.
QString label(int index);

// An option as it is shown: its label, ". " and its text.
QString displayText(int index, const QString &text);

} // namespace option
