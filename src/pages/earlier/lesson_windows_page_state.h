#pragma once

#include "pages/earlier/earlier_page_state.h"

// The earlier lesson page that gives the video on screen a player of its own and keeps no
// other: the player is made when its item becomes the current one, plays from the start, and
// is released as soon as the page moves on, so every visit starts the video anew. The slider
// pauses while it is dragged and answers taps on its track; next and "继续学习" look the same
// at the last item as anywhere else.
class LessonWindowsPageState : public EarlierPageState
{
    Q_OBJECT
    QML_ELEMENT
    // The video item shows a loading indicator while no later position has been reported.
    Q_PROPERTY(bool showLoading READ showLoading NOTIFY playbackChanged)
public:
    explicit LessonWindowsPageState(QObject *parent = nullptr);
    ~LessonWindowsPageState() override;

    bool showLoading() const { return position() == 0; }

    bool sliderTapSeeks() const override { return true; }
    bool sliderTakesFocus() const override { return false; }
    bool writesDiagnostics() const override { return false; }
    bool continueGrey() const override { return false; }
    bool nextDimmed() const override { return false; }

    void sliderDragStarted() override;
    void sliderDragEnded() override;

    void _initController(int index);

protected:
    void _initData() override;
    void startItemPlayers(int from, int to) override;
};
