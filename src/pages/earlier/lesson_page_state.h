#pragma once

#include "pages/earlier/earlier_page_state.h"

// The earlier lesson page without content or player: the frame's app bar, action row and side
// panel over the lesson's first item, which stays its item. Nothing moves it: next and
// "继续学习" change nothing, and a catalogue choice runs its chat and exercise steps on the
// first item.
class LessonPageState : public EarlierPageState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LessonPageState(QObject *parent = nullptr);

    bool hasContent() const override { return false; }
    bool actionRowShown() const override { return itemCount() > 0; }
    bool playerShown() const override { return false; }
    bool speedShown() const override { return isType(0, "video"); }
    bool stepsShown() const override { return true; }

    void catalogChoice() override;
    void _nextVideo() override {}
    void _previousVideo() override {}

protected:
    void _initData() override;
};
