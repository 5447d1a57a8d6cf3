import QtQuick
import QtTest
import Ostrel

// The avatar: initials until a picture is there, the picture once it is, and the presence dot.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: avatarComponent
        UserAvatar { userId: "u-42"; displayName: "Ada Lovelace"; size: 32 }
    }

    TestCase {
        name: "UserAvatar"
        when: windowShown

        function test_initialsUntilThePictureIsThere_data() {
            return [
                { tag: "no address", url: "", picture: false },
                { tag: "picture that loads", url: "qrc:/assets/icons/app_icon.png", picture: true },
                { tag: "picture that fails", url: "qrc:/assets/icons/missing.png", picture: false }
            ]
        }
        function test_initialsUntilThePictureIsThere(data) {
            const avatar = createTemporaryObject(avatarComponent, root, { avatarUrl: data.url })
            const initials = findChild(avatar, "initials")
            const picture = findChild(avatar, "picture")
            // While loading (and without an address) the initials stand in.
            verify(initials.visible)
            verify(!picture.visible)
            compare(initials.color, Identity.color("u-42"))
            compare(initials.children[0].text, "AL")
            if (data.url !== "")
                tryVerify(() => picture.status === CircleImage.Ready || picture.status === CircleImage.Error)
            compare(picture.visible, data.picture)
            compare(initials.visible, !data.picture)
        }

        function test_presenceDot() {
            const avatar = createTemporaryObject(avatarComponent, root, { status: "idle" })
            const dot = findChild(avatar, "presenceDot")
            verify(dot.visible)
            fuzzyCompare(dot.width, 11.2, 1e-9)
            compare(dot.color, AppTheme.colors.statusIdle)
            compare(dot.border.width, 2)
            compare(dot.border.color, AppTheme.colors.bg)
            // Bottom right, 2 past the circle's box.
            fuzzyCompare(dot.x + dot.width, 34, 1e-9)
            fuzzyCompare(dot.y + dot.height, 34, 1e-9)

            avatar.status = undefined
            verify(!dot.visible)
        }
    }
}
