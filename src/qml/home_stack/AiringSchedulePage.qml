import QtQuick
import Ketra

// The airing tab: loaded through Loading2Load, again by pull-to-refresh or F5; under the pinned
// header the carousel of trending titles and the episodes of today and the next two days, one
// group per day. The header's tune button shows the Me page in a bottom sheet.
Item {
    id: page
    objectName: "airingSchedulePage"
    readonly property alias pageState: airingState
    readonly property alias meSheet: meSheet
    readonly property alias loader: loader

    AiringSchedulePageState { id: airingState }

    Loading2Load {
        id: loader
        anchors.fill: parent
        load: function() { return airingState.load() }
        refresh: function() { return airingState.refresh() }
        delegate: Item {
            Flickable {
                id: scroller
                objectName: "airingScroller"
                anchors.fill: parent
                contentWidth: width
                contentHeight: body.height
                boundsBehavior: Flickable.DragOverBounds
                flickableDirection: Flickable.VerticalFlick

                Column {
                    id: body
                    width: scroller.width

                    Item { width: 1; height: pageHeader.maxHeight }

                    AiringCarousel {
                        objectName: "carouselBox"
                        width: body.width
                        model: airingState.carousel
                    }

                    Repeater {
                        model: 3
                        delegate: AiringDayGroup {
                            required property int index
                            objectName: "dayGroup" + index
                            pageState: airingState
                            dayIndex: index
                            flickable: scroller
                            pinTop: pageHeader.height
                        }
                    }

                    SliverSizedBoxH80WithNavBarHeight {}
                }
            }

            PullSpinner {
                flickable: scroller
                held: loader.refreshing
                onPulled: loader.reload()
            }

            AiringHeader {
                id: pageHeader
                objectName: "airingHeader"
                width: parent.width
                flickable: scroller
                onTuneTapped: meSheet.open()
            }
        }
    }

    BottomSheet {
        id: meSheet
        objectName: "meSheet"
        onAboutToShow: mePage.pageState.reload()

        MePage {
            id: mePage
            width: parent.width
            onCloseRequested: meSheet.close()
        }
    }
}
