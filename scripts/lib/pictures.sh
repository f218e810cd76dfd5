# Taking pictures of Windows programs' windows in a Wine session on an X display: the DPI and
# fonts the session draws with, and a picture driver's conversation. Sourced inside the session.

# A LOGFONTW (face, pixel height) as reg takes a REG_BINARY value.
logfont() {
  local face=$1 height=$2 hex i
  hex=$(printf '%08x' $(((1 << 32) - height)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')
  hex+=000000000000000000000000 hex+=90010000 hex+=00000001 hex+=00000000  # weight 400, any charset
  for ((i = 0; i < 32; i++)); do
    if ((i < ${#face})); then hex+=$(printf '%02x00' "'${face:i:1}"); else hex+=0000; fi
  done
  echo "$hex"
}

# Windows draws a menu's or a caption's letters that its font lacks from a font of their
# script; Wine draws them from that font alone: here the menu and caption font is that
# script's face.
script_face() {
  case $1 in
    ja) echo "Yu Gothic UI" ;;
    hi) echo "Nirmala UI" ;;
    *) echo Tahoma ;;
  esac
}

metrics="HKCU\Control Panel\Desktop\WindowMetrics"

# The session's DPI and its message font, with Windows' own size (9 pt; Wine's smaller default
# draws wider than it measures); heights are at 96 DPI, Wine scales them. The desktop is
# 1280 x 800 in 96-DPI units at every DPI, so that a window as tall as the Scan screen fits on
# it whole at 144 DPI too. They take effect in the next Wine session.
use_dpi() {
  local dpi=$1
  wine reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine reg add "HKCU\Software\Wine\Explorer\Desktops" /v Default /d "$((1280 * dpi / 96))x$((800 * dpi / 96))" /f >/dev/null 2>&1
  wine reg add "$metrics" /v MessageFont /t REG_BINARY /d "$(logfont Tahoma 12)" /f >/dev/null 2>&1
}

use_script_fonts() {
  local font face
  face=$(logfont "$(script_face "$1")" 12)
  for font in MenuFont CaptionFont SmCaptionFont; do
    wine reg add "$metrics" /v "$font" /t REG_BINARY /d "$face" /f >/dev/null 2>&1
  done
}

# take_pictures OUT SUFFIX DRIVER...: runs the picture driver, which prints "picture NAME LEFT
# TOP WIDTH HEIGHT" for each window to picture, before it "code NAME LINK" when the picture
# shows a QR code that must read as LINK, and then waits for a line on its input. Each picture
# is saved as OUT/NAME-SUFFIX.png; the driver's other lines go to standard error. Sets
# pictures, codes_read and wrong_codes, and driver_status to the driver's exit status.
take_pictures() {
  local out=$1 suffix=$2 word name x y width height file read_link pid from to
  shift 2
  coproc picture_driver { "$@"; }
  pid=$picture_driver_PID
  exec {from}<&"${picture_driver[0]}" {to}>&"${picture_driver[1]}"
  pictures=0 wrong_codes=0 codes_read=0
  local -A code_links=()
  while read -r word name x y width height <&"$from"; do
    if [[ $word == code ]]; then
      code_links[$name]=${x%$'\r'}
      continue
    fi
    if [[ $word != picture ]]; then
      [[ $word == end* ]] || echo "$word $name $x $y $width $height" >&2
      continue
    fi
    height=${height%$'\r'}
    file="$out/$name-$suffix.png"
    if ((width > 0 && height > 0)); then
      import -window root -crop "${width}x${height}+${x}+${y}" +repage "$file"
      echo "screenshots: $file"
      pictures=$((pictures + 1))
      if [[ -n ${code_links[$name]:-} ]]; then
        codes_read=$((codes_read + 1))
        read_link=$(zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$file" 2>/dev/null || true)
        if [[ $read_link != "${code_links[$name]}" ]]; then
          echo "screenshots: the QR code in $file reads as \"$read_link\", not \"${code_links[$name]}\"" >&2
          wrong_codes=$((wrong_codes + 1))
        fi
      fi
    else
      echo "screenshots: no window for $name-$suffix" >&2
    fi
    echo next >&"$to"
  done
  exec {from}<&- {to}>&-
  driver_status=0
  wait "$pid" || driver_status=$?
}
