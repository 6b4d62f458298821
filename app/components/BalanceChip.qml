import QtQuick
import Domivo

// A lessee's standing in the rent ledger: "Owes ₦3,000.00" in red, "In credit ₦500.00" in green,
// "Paid to 1 Jan 2027" in the primary colour. Hidden when the server keeps no ledger (no text).
Chip {
    id: balance
    // "owes", "credit" or "paid"
    property string kind

    visible: text !== ""
    iconName: kind === "owes" ? "error_outline" : kind === "credit" ? "savings" : "check_circle"
    textColor: kind === "owes" ? Theme.figureRed : kind === "credit" ? Theme.figureGreen
                                                                     : Theme.primary
    fillColor: Theme.alpha(textColor, 0.1)
    outlined: true
    bold: kind === "owes"
}
