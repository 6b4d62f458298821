import QtQuick
import QtQuick.Layouts
import Domivo

// A property's figures, always from every lessee: four in a row on wide windows, two by two on
// narrow ones. With a ledger, this month's collections join the money and the arrears join the
// dates: three by two on wide windows, what came in above what is late.
GridLayout {
    id: figures
    required property PropertyDetailPageState detail
    property bool wide: false

    objectName: "statCards"
    columns: wide ? (figures.detail.hasLedger ? 3 : 4) : 2
    columnSpacing: 10
    rowSpacing: 10

    StatCard {
        objectName: "totalLesseesCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: "Total Lessees"
        value: figures.detail.totalLessees
        iconName: "people"
        accent: Theme.primary
    }
    StatCard {
        objectName: "revenueCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: figures.detail.revenueTitle
        value: figures.detail.revenueText
        iconName: "payments"
        accent: Theme.figureGreen
    }
    StatCard {
        objectName: "collectedCard"
        visible: figures.detail.hasLedger
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: figures.detail.collectedTitle
        value: figures.detail.collectedText
        iconName: "account_balance_wallet"
        accent: Theme.figureGreen
    }
    StatCard {
        objectName: "dueSoonCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: "Due Soon"
        value: figures.detail.dueSoonCount
        iconName: "schedule"
        accent: Theme.figureOrange
    }
    StatCard {
        objectName: "overdueCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: "Overdue"
        value: figures.detail.overdueCount
        iconName: "warning"
        accent: Theme.figureRed
    }
    StatCard {
        objectName: "arrearsCard"
        visible: figures.detail.hasLedger
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 100
        title: "Arrears"
        value: figures.detail.arrearsText
        iconName: "money_off"
        accent: figures.detail.hasArrears ? Theme.figureRed : Theme.figureGreen
    }
}
