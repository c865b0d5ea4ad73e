/*
 * Scales milliseconds to seconds, then lets the shared time helpers format them.
 */
#include "pages/video/video_time_text.h"

#include "utils/time_text.h"

QString VideoTimeText::_formatDuration(double milliseconds)
{
    return time_text::durationText(time_text::wholeSeconds(milliseconds / 1000));
}

#include "moc_video_time_text.cpp"
