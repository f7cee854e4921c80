import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.History

// Every alert received, newest first: a search over the alerts' text, filters by system, time
// and read state, a row's details on Enter or a click, and the export of what is shown. The
// search has the focus on open; Escape goes back.
Page {
    id: page

    required property AlertHistoryScreenState state
    required property QmlTexts texts

    objectName: "alertHistoryScreen"
    title: texts.alert_history

    Keys.onEscapePressed: page.state.back()
    Keys.onReturnPressed: page.openCurrent()
    Keys.onEnterPressed: page.openCurrent()
    Component.onCompleted: searchField.forceActiveFocus()

    function openCurrent() {
        if (list.currentIndex >= 0) page.state.openDetails(list.currentIndex)
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 8
            spacing: 4
            BackButton {
                id: backButton
                text: page.texts.back
                onClicked: page.state.back()
            }
            Label {
                objectName: "historyTitle"
                Layout.fillWidth: true
                text: page.texts.alert_history
                font.bold: true
                font.pixelSize: TextScale.titleSize
                elide: Text.ElideRight
                color: page.Material.toolTextColor
                verticalAlignment: Text.AlignVCenter
            }
            ToolButton {
                objectName: "historyExportButton"
                // Reached with Tab; a click leaves the keyboard in the search, where Enter opens a row.
                focusPolicy: Qt.TabFocus
                text: page.texts.history_export
                enabled: page.state.available && !page.state.exporting
                Accessible.name: page.texts.history_export
                onClicked: page.state.exportShown()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        TextField {
            id: searchField
            objectName: "historySearch"
            Layout.fillWidth: true
            focus: true
            placeholderText: page.texts.history_search
            Accessible.name: page.texts.history_search
            font.pixelSize: TextScale.bodySize
            onTextEdited: page.state.setSearchText(text)
            // The rows are worked from the search field too: the arrows choose, Enter opens.
            Keys.onDownPressed: list.incrementCurrentIndex()
            Keys.onUpPressed: list.decrementCurrentIndex()
            Keys.onReturnPressed: page.openCurrent()
            Keys.onEnterPressed: page.openCurrent()
            Keys.onEscapePressed: page.state.back()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ChoiceBox {
                id: systemChoice
                objectName: "historySystemFilter"
                Layout.preferredWidth: 220
                model: page.state.systems
                textRole: "name"
                valueRole: "id"
                currentIndex: Math.max(0, indexOfValue(page.state.systemId))
                Accessible.name: page.texts.history_system_filter
                onActivated: (index) => page.state.setSystemId(valueAt(index))
            }
            ChoiceBox {
                objectName: "historyRangeFilter"
                // As wide as its longest choice in the language in force ("Lette e non lette").
                implicitContentWidthPolicy: ComboBox.WidestText
                Layout.minimumWidth: 180
                model: [page.texts.history_range_any, page.texts.history_range_hour, page.texts.history_range_today,
                    page.texts.history_range_week, page.texts.history_range_chosen]
                currentIndex: page.state.rangeChoice
                Accessible.name: page.texts.history_range_filter
                onActivated: (index) => page.state.setRangeChoice(index)
            }
            ChoiceBox {
                objectName: "historyReadFilter"
                implicitContentWidthPolicy: ComboBox.WidestText
                Layout.minimumWidth: 180
                model: [page.texts.history_read_any, page.texts.history_read_unread, page.texts.history_read_read]
                currentIndex: page.state.readChoice
                Accessible.name: page.texts.history_read_filter
                onActivated: (index) => page.state.setReadChoice(index)
            }
            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: page.state.rangeChoice === AlertHistoryScreenState.ChosenRange
            spacing: 8
            TextField {
                id: fromField
                objectName: "historyFrom"
                Layout.preferredWidth: 180
                placeholderText: page.texts.history_from
                Accessible.name: page.texts.history_from
                onTextEdited: page.state.setChosenRange(fromField.text, toField.text)
            }
            TextField {
                id: toField
                objectName: "historyTo"
                Layout.preferredWidth: 180
                placeholderText: page.texts.history_to
                Accessible.name: page.texts.history_to
                onTextEdited: page.state.setChosenRange(fromField.text, toField.text)
            }
            Item { Layout.fillWidth: true }
        }

        ListView {
            id: list
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.state.rows
            currentIndex: count > 0 ? 0 : -1
            keyNavigationEnabled: true
            reuseItems: true
            cacheBuffer: 400
            ScrollBar.vertical: ScrollBar {}
            Accessible.name: page.texts.alert_history
            onContentYChanged: if (contentY + height * 4 > contentHeight) page.state.rows.fetchAhead()
            onHeightChanged: if (contentY + height * 4 > contentHeight) page.state.rows.fetchAhead()
            delegate: AlertHistoryRow {
                width: ListView.view.width
                onChosen: (index) => {
                    list.currentIndex = index
                    page.state.openDetails(index)
                }
            }
        }

        Label {
            objectName: "historyEmpty"
            Layout.alignment: Qt.AlignHCenter
            visible: !page.state.rows.loading && page.state.rows.count === 0
            text: !page.state.available ? page.texts.history_unavailable
                  : page.state.rows.failed ? page.texts.history_read_failed : page.texts.history_empty
            color: "#757575"
        }
    }
}
