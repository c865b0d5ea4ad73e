import QtQuick
import Kalvo

// The explanation video of an exercise on the earlier lesson page.
AnswerVideoExplanationView {
    loading.palette.dark: "#1EF9FF"
}
