import QtQuick

// The home screen's line-drawn icons, so no icon font or image set is needed: "gear", "bell",
// "pencil", "bin", "download", "upload" and "plus", on a 24 × 24 grid scaled to the item.
Canvas {
    id: icon

    property string shape: "gear"
    property color color: "black"

    implicitWidth: 24
    implicitHeight: 24
    onShapeChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function polyline(ctx, points, closed) {
        ctx.beginPath()
        ctx.moveTo(points[0], points[1])
        for (let i = 2; i < points.length; i += 2)
            ctx.lineTo(points[i], points[i + 1])
        if (closed)
            ctx.closePath()
        ctx.stroke()
    }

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
        switch (shape) {
        case "gear":
            ctx.beginPath(); ctx.arc(12, 12, 6.5, 0, 2 * Math.PI); ctx.stroke()
            ctx.beginPath(); ctx.arc(12, 12, 2.5, 0, 2 * Math.PI); ctx.stroke()
            ctx.lineWidth = 3.2
            ctx.lineCap = "butt"
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                ctx.beginPath()
                ctx.moveTo(12 + 7 * Math.cos(a), 12 + 7 * Math.sin(a))
                ctx.lineTo(12 + 10 * Math.cos(a), 12 + 10 * Math.sin(a))
                ctx.stroke()
            }
            break
        case "bell":
            ctx.beginPath()
            ctx.moveTo(6.5, 17)
            ctx.lineTo(6.5, 11)
            ctx.bezierCurveTo(6.5, 7.3, 8.8, 5.2, 12, 5.2)
            ctx.bezierCurveTo(15.2, 5.2, 17.5, 7.3, 17.5, 11)
            ctx.lineTo(17.5, 17)
            ctx.closePath()
            ctx.fill()
            ctx.fillRect(4, 16, 16, 2.2)
            ctx.beginPath(); ctx.arc(12, 4.4, 1.4, 0, 2 * Math.PI); ctx.fill()
            ctx.beginPath(); ctx.arc(12, 19.6, 2, 0, Math.PI); ctx.fill()
            break
        case "pencil":
            polyline(ctx, [4, 20, 5, 15, 15, 5, 19, 9, 9, 19], true)
            polyline(ctx, [13, 7, 17, 11], false)
            polyline(ctx, [5, 15, 9, 19], false)
            break
        case "bin":
            polyline(ctx, [4.5, 7, 19.5, 7], false)
            polyline(ctx, [9.5, 7, 9.5, 4.5, 14.5, 4.5, 14.5, 7], false)
            polyline(ctx, [6.5, 7, 7.5, 20, 16.5, 20, 17.5, 7], false)
            polyline(ctx, [10.3, 10.5, 10.3, 16.5], false)
            polyline(ctx, [13.7, 10.5, 13.7, 16.5], false)
            break
        case "download":
            polyline(ctx, [12, 4, 12, 15], false)
            polyline(ctx, [7, 10, 12, 15, 17, 10], false)
            polyline(ctx, [5, 19.5, 19, 19.5], false)
            break
        case "upload":
            polyline(ctx, [12, 15, 12, 4], false)
            polyline(ctx, [7, 9, 12, 4, 17, 9], false)
            polyline(ctx, [5, 19.5, 19, 19.5], false)
            break
        case "plus":
            polyline(ctx, [12, 5, 12, 19], false)
            polyline(ctx, [5, 12, 19, 12], false)
            break
        }
        ctx.restore()
    }
}
