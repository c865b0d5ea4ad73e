import QtQuick

PlaceholderPage {
    title: "禾嘉学堂"
    details: "登录"
}
