import QtQuick

// A small line-drawn icon, so the screens need no icon font: "back" (an arrow pointing left),
// "eye" (open eye) and "eyeOff" (crossed-out eye).
Canvas {
    id: icon

    property string shape: "back"
    property color color: "black"

    implicitWidth: 24
    implicitHeight: 24
    onShapeChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const s = Math.min(width, height) / 24
        ctx.reset()
        ctx.save()
        ctx.translate((width - 24 * s) / 2, (height - 24 * s) / 2)
        ctx.scale(s, s)
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        if (shape === "back") {
            ctx.beginPath()
            ctx.moveTo(20, 12); ctx.lineTo(4, 12)
            ctx.moveTo(11, 5); ctx.lineTo(4, 12); ctx.lineTo(11, 19)
            ctx.stroke()
        } else {
            ctx.beginPath()
            ctx.moveTo(2, 12)
            ctx.quadraticCurveTo(12, 1, 22, 12)
            ctx.quadraticCurveTo(12, 23, 2, 12)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12, 12, 3.2, 0, 2 * Math.PI)
            ctx.fill()
            if (shape === "eyeOff") {
                ctx.beginPath()
                ctx.moveTo(4, 3); ctx.lineTo(20, 21)
                ctx.stroke()
            }
        }
        ctx.restore()
    }
}
