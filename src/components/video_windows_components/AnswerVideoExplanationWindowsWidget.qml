import QtQuick
import Kalvo

// The explanation video of a question on the Windows lesson page. Its player is handed to the
// page, which releases it: going, this view leaves it to the page.
AnswerVideoExplanationView {
    takesTaps: true
    explanation.objectName: "explanationState"
    explanation.releasesOnRemoval: false
    loading.objectName: "loading"
    box.objectName: "box"
}
