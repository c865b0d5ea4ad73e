/*
 * Turns an option's index into a label by character code, so 2 gives "C" and a negative index "A".
 */
#include "utils/option_text.h"

#include <QtGlobal>

namespace option {

QString label(int index)
{
    const char32_t code = char32_t(65 + qMax(0, index));
    return QString::fromUcs4(&code, 1);
}

QString displayText(int index, const QString &text)
{
    return label(index) + QStringLiteral(". ") + text;
}

} // namespace option
