import QtQuick
import QtQuick.Controls
import QtTest
import Nubrela.Common
import Nubrela.Home

Item {
    id: root
    width: 600
    height: 200

    BlinkPhase {
        id: phase
        interval: 40
        running: true
    }

    Component {
        id: cardComponent
        ConfigCard {
            width: root.width
            name: "Centrale"
            address: "10.0.0.1:80"
            blink: phase
        }
    }

    // Every value an item's opacity takes, in order.
    Component {
        id: opacityRecorder
        Connections {
            property var seen: []
            function onOpacityChanged() { seen.push(target.opacity) }
        }
    }

    TestCase {
        name: "ConfigCard"
        when: windowShown

        function makeCard(inputs) {
            const card = createTemporaryObject(cardComponent, root, inputs)
            verify(card)
            return card
        }
        function part(card, name) {
            const item = findChild(card, name)
            verify(item, name)
            return item
        }

        // Colour, blink and badge of every case of interest, one row each.
        function test_the_table_data() {
            return [
                { tag: "unknown, monitoring on", status: 0, monitoring: true, alerts: false, count: 0,
                  colour: "", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "ok", status: 1, monitoring: true, alerts: false, count: 0,
                  colour: "#4CAF50", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "not enabled", status: 2, monitoring: true, alerts: false, count: 0,
                  colour: "#2196F3", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "unreachable, monitoring on", status: 3, monitoring: true, alerts: false, count: 0,
                  colour: "#F44336", nameBlinks: true, bell: false, badge: "", bellBlinks: false },
                { tag: "unreachable, monitoring off", status: 3, monitoring: false, alerts: false, count: 0,
                  colour: "#F44336", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "wrong login", status: 4, monitoring: true, alerts: false, count: 0,
                  colour: "#FF9800", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "alerts off with 5 unread", status: 1, monitoring: true, alerts: false, count: 5,
                  colour: "#4CAF50", nameBlinks: false, bell: false, badge: "", bellBlinks: false },
                { tag: "alerts on, none unread", status: 1, monitoring: true, alerts: true, count: 0,
                  colour: "#4CAF50", nameBlinks: false, bell: true, badge: "", bellBlinks: false },
                { tag: "99 unread", status: 1, monitoring: true, alerts: true, count: 99,
                  colour: "#4CAF50", nameBlinks: false, bell: true, badge: "99", bellBlinks: true },
                { tag: "100 unread", status: 0, monitoring: false, alerts: true, count: 100,
                  colour: "", nameBlinks: false, bell: true, badge: "99+", bellBlinks: true },
            ]
        }
        function test_the_table(data) {
            const card = makeCard({ status: data.status, monitoringEnabled: data.monitoring,
                                    alertNotificationsEnabled: data.alerts, unreadAlertsCount: data.count })
            const nameLabel = part(card, "cardName")
            if (data.colour === "")
                verify(Qt.colorEqual(nameLabel.color, card.Material.foreground), "the theme's colour")
            else
                verify(Qt.colorEqual(nameLabel.color, data.colour), String(nameLabel.color))
            compare(card.nameBlinks, data.nameBlinks)
            compare(card.bellBlinks, data.bellBlinks)
            compare(part(card, "cardBell").visible, data.bell)
            compare(part(card, "bellBadge").visible, data.badge !== "")
            if (data.badge !== "")
                compare(part(card, "bellBadgeText").text, data.badge)
            if (data.bell)
                verify(Qt.colorEqual(part(card, "cardBell").icon.color, data.count > 0 ? "#F44336" : "#9E9E9E"))

            // What blinks steps to a quarter and back; what does not stays at full opacity.
            if (data.nameBlinks)
                tryCompare(nameLabel, "opacity", 0.25, 1000)
            if (data.bellBlinks)
                tryCompare(part(card, "cardBell"), "opacity", 0.25, 1000)
            if (data.nameBlinks || data.bellBlinks)
                wait(100)
            if (!data.nameBlinks)
                compare(nameLabel.opacity, 1.0)
            if (data.bell && !data.bellBlinks)
                compare(part(card, "cardBell").opacity, 1.0)
        }

        function test_name_and_bell_blink_in_step() {
            const card = makeCard({ status: 3, monitoringEnabled: true, alertNotificationsEnabled: true,
                                    unreadAlertsCount: 2 })
            let phases = 0
            for (let i = 0; i < 6; ++i) {
                const visible = card.blinkVisible
                tryCompare(card, "blinkVisible", !visible, 1000)
                compare(card.nameOpacity, card.bellOpacity)
                ++phases
            }
            compare(phases, 6)
        }

        function test_a_recovered_system_stops_blinking_at_once() {
            const card = makeCard({ status: 3, monitoringEnabled: true })
            const nameLabel = part(card, "cardName")
            tryCompare(nameLabel, "opacity", 0.25, 1000)
            card.status = 1
            compare(nameLabel.opacity, 1.0, "back to full opacity without a fade")
            verify(Qt.colorEqual(nameLabel.color, "#4CAF50"))
            for (let i = 0; i < 4; ++i) {
                tryCompare(phase, "bright", !phase.bright, 1000)
                compare(nameLabel.opacity, 1.0)
            }
        }

        // A step, not a fade: between two ticks the scene has nothing to draw.
        function test_the_blink_is_a_step_of_opacity() {
            const card = makeCard({ status: 3, monitoringEnabled: true, alertNotificationsEnabled: true,
                                    unreadAlertsCount: 2 })
            const name = createTemporaryObject(opacityRecorder, root, { target: part(card, "cardName") })
            const bell = createTemporaryObject(opacityRecorder, root, { target: part(card, "cardBell") })
            for (let i = 0; i < 6; ++i)
                tryCompare(phase, "bright", !phase.bright, 1000)
            for (const recorder of [name, bell]) {
                verify(recorder.seen.length >= 5, "it blinked: " + recorder.seen)
                for (const value of recorder.seen)
                    verify(value === 0.25 || value === 1.0, "only the two steps: " + recorder.seen)
            }
        }

        // However and whenever a card comes to blink, it blinks with every other card.
        function test_every_card_blinks_in_the_one_phase() {
            const first = makeCard({ status: 3, monitoringEnabled: true })
            tryCompare(phase, "bright", false, 1000) // half a period on
            const second = makeCard({ alertNotificationsEnabled: true })
            const third = makeCard({ status: 1, monitoringEnabled: true })
            second.unreadAlertsCount = 4
            third.status = 3
            for (let i = 0; i < 6; ++i) {
                compare(second.bellOpacity, first.nameOpacity, "phase " + i)
                compare(third.nameOpacity, first.nameOpacity, "phase " + i)
                compare(part(second, "cardBell").opacity, part(first, "cardName").opacity, "phase " + i)
                tryCompare(phase, "bright", !phase.bright, 1000)
            }
        }

        function test_the_buttons_and_the_card_run_their_actions() {
            const card = makeCard({ alertNotificationsEnabled: true, unreadAlertsCount: 1 })
            const taps = createTemporaryObject(signalSpyComponent, root, { target: card, signalName: "tapped" })
            const edits = createTemporaryObject(signalSpyComponent, root, { target: card, signalName: "editRequested" })
            const deletes = createTemporaryObject(signalSpyComponent, root, { target: card, signalName: "deleteRequested" })
            const bells = createTemporaryObject(signalSpyComponent, root, { target: card, signalName: "alertsTapped" })
            waitForRendering(card) // the row is laid out
            mouseClick(part(card, "cardEdit"))
            mouseClick(part(card, "cardDelete"))
            mouseClick(part(card, "cardBell"))
            mouseClick(part(card, "cardName"))
            compare(edits.count, 1)
            compare(deletes.count, 1)
            compare(bells.count, 1)
            compare(taps.count, 1)
            // The tooltips are fixed by design; the names follow the language (the accessibility
            // check reads them in both).
            compare(part(card, "cardEdit").tip, "Modifica")
            compare(part(card, "cardDelete").tip, "Elimina")
            compare(card.Accessible.name, "Centrale")
        }

        function spyOn(card, signalName) {
            return createTemporaryObject(signalSpyComponent, root, { target: card, signalName: signalName })
        }

        function test_a_muted_card_says_until_when() {
            const card = makeCard({ alertNotificationsEnabled: true })
            compare(part(card, "cardMuted").visible, false)
            card.muted = true
            card.muteText = "Muted until 14:30"
            compare(part(card, "cardMuted").visible, true)
            compare(part(card, "cardMuted").text, "Muted until 14:30")
            compare(card.Accessible.description, "Muted until 14:30")
        }

        function test_the_mute_menu_by_right_click_and_by_long_press() {
            const card = makeCard({ alertNotificationsEnabled: true })
            const taps = spyOn(card, "tapped")
            const chosen = spyOn(card, "muteChosen")
            const menu = part(card, "cardMuteMenu")
            waitForRendering(card)
            mouseClick(part(card, "cardTapArea"), 40, 20, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(part(card, "unmute").enabled, false, "nothing to unmute")
            mouseClick(part(card, "muteEightHours"))
            tryCompare(menu, "visible", false)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], HomeScreenState.MuteEightHours)

            card.muted = true
            const area = part(card, "cardTapArea")
            mousePress(area, 40, 20)
            tryCompare(menu, "opened", true, 3000)
            mouseRelease(area, 40, 20)
            compare(taps.count, 0, "a long press is not a tap")
            compare(part(card, "unmute").enabled, true)
            mouseClick(part(card, "unmute"))
            compare(chosen.signalArguments[1][0], HomeScreenState.Unmute)
        }

        // The reason's tip lies on its own card, for the first card as for the one below it.
        function test_the_reason_sits_on_its_own_card() {
            const pair = createTemporaryObject(twoCardsComponent, root)
            verify(pair)
            for (const card of [pair.upper, pair.lower]) {
                const tip = part(card, "cardReasonTip")
                card.forceActiveFocus()
                tryCompare(tip, "opened", true, 2000)
                const shown = tip.background.mapToItem(root, 0, 0)
                const frame = part(card, "cardFrame")
                const own = frame.mapToItem(root, 0, 0)
                verify(shown.y >= own.y && shown.y + tip.background.height <= own.y + frame.height,
                       card.name + ": the tip spans " + shown.y + ".." + (shown.y + tip.background.height) +
                       ", its card " + own.y + ".." + (own.y + frame.height))
                verify(shown.x >= own.x && shown.x + tip.background.width <= own.x + frame.width,
                       card.name + ": the tip leaves its card sideways")
                // Clear of what the card says of itself: its name and its address.
                for (const name of ["cardName", "cardAddress"]) {
                    const text = part(card, name)
                    const at = text.mapToItem(root, 0, 0)
                    const apart = shown.x >= at.x + text.contentWidth || shown.x + tip.background.width <= at.x ||
                                  shown.y >= at.y + text.height || shown.y + tip.background.height <= at.y
                    verify(apart, card.name + ": the tip covers " + name)
                }
                card.focus = false
                tryCompare(tip, "opened", false, 2000)
            }
        }

        function test_the_mute_menu_and_the_reason_by_keyboard() {
            const card = makeCard({ status: 3, statusReason: "Unreachable since 08:02: connection refused" })
            const taps = spyOn(card, "tapped")
            const chosen = spyOn(card, "muteChosen")
            const menu = part(card, "cardMuteMenu")
            const tip = part(card, "cardReasonTip")
            compare(tip.visible, false)
            card.forceActiveFocus()
            verify(card.activeFocus)
            tryCompare(tip, "opened", true, 2000, "focus shows why, as hovering does")
            compare(tip.text, "Unreachable since 08:02: connection refused")

            keyClick(Qt.Key_Menu)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(menu, "opened", false)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], HomeScreenState.MuteOneHour)

            card.forceActiveFocus()
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(menu, "opened", false)
            compare(chosen.signalArguments[1][0], HomeScreenState.MuteUntilUnmuted)

            card.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(taps.count, 1, "Enter opens the system like a tap")
        }
    }

    // Two red cards one above the other, as the home screen lays them out.
    Component {
        id: twoCardsComponent
        Column {
            width: root.width
            spacing: 0
            property alias upper: upperCard
            property alias lower: lowerCard
            ConfigCard { id: upperCard; width: parent.width; name: "Magazzino"; address: "10.0.0.1:80"; status: 3
                         statusReason: "Unreachable since 08:02: connection refused" }
            ConfigCard { id: lowerCard; width: parent.width; name: "Deposito"; address: "10.0.0.2:80"; status: 3
                         statusReason: "Unreachable since 08:05: no answer within the time limit" }
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
