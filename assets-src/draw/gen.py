"""Writes the SVG of every picture, the render job list, the manifest and the spinner's frame data.

Usage: gen.py REPO_ROOT WORK_DIR FLAG_ICONS_ROOT
Each job line is: svg-file <TAB> png-path-without-.png <TAB> width <TAB> height <TAB> kind
(kind "mask" pictures are stored as 8-bit grey).
"""
import json
import os
import sys

import backgrounds as bgs
import brand
import flags
import icons
import people
import spinner

I = "assets/images/"

# Every picture the screens name, with its size in content units (the 1x pixel size).
PICTURES = [
    (I + "bg.png", 360, 570, bgs.bg),
    (I + "Splash/splash_bg.png", 360, 570, bgs.splash_bg),
    (I + "Splash/half_bg.png", 360, 317, bgs.half_bg),
    (I + "LoginScene/login_bg.png", 360, 570, bgs.login_bg),
    (I + "Congratulation/Background.png", 360, 570, bgs.congratulation_background),
    (I + "leftPanel_bg.png", 170, 572, bgs.left_panel_bg),
    (I + "splash_logo.png", 215, 157, brand.splash_logo),
    (I + "top_logo.png", 42, 33, brand.top_logo),
    (I + "Congratulation/congratulation.png", 252, 56, brand.congratulation),
    (I + "Congratulation/cup.png", 293, 195, brand.cup),
    (I + "multipliers/1x.png", 21, 21, lambda: brand.multiplier(1, 21, 21)),
    (I + "multipliers/2x.png", 42, 21, lambda: brand.multiplier(2, 42, 21)),
    (I + "multipliers/3x.png", 42, 22, lambda: brand.multiplier(3, 42, 22)),
    (I + "multipliers/4x.png", 42, 22, lambda: brand.multiplier(4, 42, 22)),
    (I + "multipliers/5x.png", 42, 22, lambda: brand.multiplier(5, 42, 22)),
    (I + "back_icon.png", 50, 20, icons.back_icon),
    (I + "home-dots.png", 29, 19, icons.home_dots),
    (I + "navbar-notifications.png", 29, 32, icons.navbar_notifications),
    (I + "leftPanel_ranking.png", 23, 23, icons.left_panel_ranking),
    (I + "leftPanel_history.png", 20, 25, icons.left_panel_history),
    (I + "leftPanel_store.png", 23, 22, icons.left_panel_store),
    (I + "leftPanel_profile.png", 17, 20, icons.left_panel_profile),
    (I + "setting/setting_icon.png", 20, 20, icons.setting_icon),
    (I + "more apps.png", 16, 16, icons.more_apps),
    (I + "setting/btn_on.png", 52, 22, lambda: icons.switch(True)),
    (I + "setting/btn_off.png", 52, 22, lambda: icons.switch(False)),
    (I + "RankingScene/tabbar.png", 360, 33, icons.tabbar),
    (I + "RankingScene/tabBar_tabSelected.png", 20, 33, icons.tab_selected),
    (I + "RankingScene/iconTransparent.png", 32, 32, lambda: icons.transparent(32, 32)),
    (I + "icon_play.png", 21, 18, icons.icon_play),
    (I + "timer.png", 26, 31, icons.timer),
    (I + "EditScenes/challange_icon.png", 26, 47, icons.challenge_icon),
    (I + "EditScenes/delete.png", 23, 30, icons.delete_icon),
    (I + "EditScenes/add_icon.png", 23, 23, icons.add_icon),
    (I + "EditScenes/add_Frnd_icon.png", 37, 37, icons.add_friend_icon),
    (I + "EditScenes/edit_icon.png", 37, 37, icons.edit_icon),
    (I + "EditScenes/done_btn.png", 37, 37, icons.done_btn),
    (I + "editProfile_btn.png", 31, 31, icons.edit_profile_btn),
    (I + "cross_btn.png", 36, 36, icons.cross_btn),
    (I + "next_btn.png", 49, 21, icons.next_btn),
    (I + "search_icon.png", 50, 50, icons.search_icon),
    (I + "countryList/search_bar.png", 315, 25, icons.search_bar),
    (I + "popup.png", 300, 300, icons.popup),
    (I + "circles/circleBig.png", 81, 81, lambda: icons.circle(81)),
    (I + "circles/circleSmall.png", 61, 61, lambda: icons.circle(61)),
    (I + "CropScene/crop.png", 34, 34, icons.crop_icon),
    (I + "CropScene/cross.png", 24, 24, icons.cross_icon),
    (I + "CropScene/rotate.png", 29, 33, icons.rotate_icon),
    (I + "CropScene/crop_areaa.png", 320, 320, icons.crop_area),
    (I + "LoginScene/defaultAvatar.png", 118, 118, people.default_avatar),
    (I + "avatarBack.png", 118, 118, people.avatar_back),
    (I + "avatar.png", 118, 118, people.ring),
]
PICTURES += [(I + f"LoginScene/defaultAvatars/defaultAvatar {n}.png", 107, 107, (lambda n=n: people.avatar(n)))
             for n in range(1, 15)]

MASKS = [
    ("assets/masks/avatarMask.png", 124, 124, people.circle_mask),
    ("assets/masks/newMaska.png", 328, 328, people.square_mask),
]

SPRITE = "assets/sprites/indicator.png"
FLAG_DIR = I + "countryList/flags/"


def main(repo, work, flag_root):
    svg_dir = os.path.join(work, "svg")
    jobs, manifest = [], {}

    def add(path, w, h, svg_text, kind="picture"):
        svg_path = os.path.join(svg_dir, path[:-4] + ".svg")
        os.makedirs(os.path.dirname(svg_path), exist_ok=True)
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(svg_text)
        jobs.append("\t".join([svg_path, os.path.join(repo, path[:-4]), str(w), str(h), kind]))
        manifest[path] = {"w": w, "h": h}

    for path, w, h, draw in PICTURES:
        add(path, w, h, draw())
    for path, w, h, draw in MASKS:
        add(path, w, h, draw(), kind="mask")
    for name, code in flags.COUNTRIES + [("None", None)]:
        add(FLAG_DIR + name + ".png", flags.SIZE, flags.SIZE, flags.badge(name, code, flag_root), kind="flag")
    # The sheet is put together from frames rendered one by one (spinner-sheet.sh): much faster
    # than rendering one large drawing.
    manifest[SPRITE] = {"w": spinner.SHEET_W, "h": spinner.SHEET_H}
    frame_dir = os.path.join(work, "spinner")
    os.makedirs(frame_dir, exist_ok=True)
    with open(os.path.join(frame_dir, "frames.tsv"), "w", encoding="utf-8") as f:
        for rect in spinner.frame_rects():
            with open(os.path.join(frame_dir, rect["name"] + ".svg"), "w", encoding="utf-8") as g:
                g.write(spinner.frame_svg(rect["name"]))
            f.write(f'{rect["name"]}\t{rect["x"]}\t{rect["y"]}\n')

    with open(os.path.join(work, "jobs.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(jobs) + "\n")
    with open(os.path.join(repo, "assets/manifest.json"), "w", encoding="utf-8") as f:
        json.dump(dict(sorted(manifest.items())), f, indent=1, ensure_ascii=False)
        f.write("\n")
    frames = {"width": spinner.SHEET_W, "height": spinner.SHEET_H, "frames": spinner.frame_rects()}
    with open(os.path.join(repo, "assets/sprites/indicator.json"), "w", encoding="utf-8") as f:
        json.dump(frames, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: gen.py REPO_ROOT WORK_DIR FLAG_ICONS_ROOT")
    main(*sys.argv[1:])
