import QtQuick

// The blink's fade: the standard ease-in-out curve.
NumberAnimation {
    easing.type: Easing.BezierSpline
    easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
}
