/*
 * Builds a stem's HTML by appending each child's numbered caption to the main caption; without a
 * "children" array the caption stands alone.
 */
#include "utils/question_stem.h"

namespace question {

QString stemHtml(const Json &stem)
{
    QString html = json::text(json::member(stem, "caption"));
    const Json &children = json::member(stem, "children");
    if (!children.is_array())
        return html;
    int k = 0;
    for (const Json &child : children) {
        ++k;
        html += QStringLiteral("<br>(") + QString::number(k) + u')' +
                json::text(json::member(json::member(child, "content"), "caption"));
    }
    return html;
}

} // namespace question
