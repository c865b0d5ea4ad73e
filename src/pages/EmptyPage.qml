import QtQuick

// The view of the route "/".
Item {}
