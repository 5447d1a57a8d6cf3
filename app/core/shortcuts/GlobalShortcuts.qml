import QtQuick

// The keyboard shortcut layer around every page. It holds the window's application-wide shortcuts;
// the page sits inside it.
FocusScope {
    default property alias content: container.data

    Item {
        id: container
        anchors.fill: parent
    }
}
