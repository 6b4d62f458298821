import QtQuick
import Domivo

// An icon button on the blue top bar: white icon, white marks.
IconButton {
    color: Theme.barText
    ringColor: Theme.barText
}
