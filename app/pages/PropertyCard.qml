import QtQuick
import Domivo

Item {}
