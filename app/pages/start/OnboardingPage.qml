pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "onboardingPage"
    readonly property bool contentShown: true
    background: Rectangle { color: Theme.background }

    OnboardingPageState { id: pageState }

    SwipeView {
        id: pager
        objectName: "pager"
        anchors.fill: parent
        anchors.bottomMargin: bottomBar.height
        currentIndex: pageState.currentIndex
        onCurrentIndexChanged: pageState.currentIndex = currentIndex

        Repeater {
            model: pageState.pages
            delegate: Item {
                id: slide
                required property var modelData
                Flickable {
                    anchors.fill: parent
                    contentHeight: Math.max(height, content.implicitHeight + 48)
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ColumnLayout {
                        id: content
                        width: Math.min(parent.width - 48, 560)
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: Math.max(24, (parent.height - implicitHeight) / 2)
                        spacing: 16
                        RoundImage {
                            source: Qt.resolvedUrl("../../" + slide.modelData.image)
                            radius: Math.max(60, Math.min(200, content.width / 2,
                                                          (page.height - bottomBar.height) / 2 - 90))
                            Layout.alignment: Qt.AlignHCenter
                        }
                        Label {
                            text: slide.modelData.title
                            font.pixelSize: 28
                            font.bold: true
                            color: Theme.textOnBackground
                            horizontalAlignment: Text.AlignHCenter
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Label {
                            text: slide.modelData.text
                            font.pixelSize: 16
                            color: Theme.muted
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            Layout.fillWidth: true
                            Layout.leftMargin: 24
                            Layout.rightMargin: 24
                        }
                        Item { Layout.preferredHeight: 24 }
                    }
                }
            }
        }
    }

    Item {
        id: bottomBar
        height: 80
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LinkButton {
            objectName: "skipButton"
            text: "Skip"
            fontSize: 16
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pageState.goToHome()
        }

        Row {
            objectName: "pageIndicator"
            spacing: 8
            anchors.centerIn: parent
            Repeater {
                model: 3
                delegate: Rectangle {
                    required property int index
                    readonly property bool current: index === pager.currentIndex
                    height: 10
                    width: current ? 30 : 10
                    radius: 5
                    color: current ? Theme.indicator : Theme.indicatorIdle
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
        }

        LinkButton {
            objectName: "nextButton"
            visible: !pageState.isLastPage
            text: "Next"
            fontSize: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.next()
        }
        AppButton {
            objectName: "getStartedButton"
            visible: pageState.isLastPage
            text: "Get Started"
            fillColor: Theme.indicator
            textColor: Theme.textOnIndicator
            implicitHeight: 44
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pageState.goToHome()
        }
    }

    // "Next": one page on from the page showing when it was pressed. The target is fixed when the
    // animation starts; the view's own index follows the content while it moves, so a target
    // read from it mid-way would run on to the page after.
    function next() {
        const from = nextAnimation.running ? nextAnimation.targetIndex : pager.currentIndex
        const to = Math.min(pager.count - 1, from + 1)
        if (to === from)
            return
        nextAnimation.stop()
        nextAnimation.targetIndex = to
        nextAnimation.to = to * pager.width
        nextAnimation.start()
    }

    NumberAnimation {
        id: nextAnimation
        objectName: "nextAnimation"
        property int targetIndex: 0
        target: pager.contentItem
        property: "contentX"
        duration: 400
        easing.type: Easing.InOutQuad
        onFinished: pager.currentIndex = targetIndex
    }
}
