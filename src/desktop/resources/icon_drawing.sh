# The program's icon, two arrows passing on a blue tile, drawn once for every edition: sourced
# by the scripts that make the Windows .ico and the Linux icon theme.
#
# One shape a line on a 256-pixel tile, in ImageMagick's terms: FILL KIND POINTS..., where a
# point is the centre of a pixel.
icon_shapes=(
  "#1F6FD1 roundrectangle 8,8 247,247 56,56"
  "white rectangle 52,82 168,110"
  "white polygon 160,56 214,96 160,136"
  "white rectangle 88,146 204,174"
  "white polygon 96,120 42,160 96,200"
)

# ImageMagick's options that draw the icon on an empty 256-pixel tile.
icon_drawing_options() {
  local shape fill kind points
  printf '%s\n' -size 256x256 xc:none -stroke none
  for shape in "${icon_shapes[@]}"; do
    read -r fill kind points <<<"$shape"
    printf '%s\n' -fill "$fill" -draw "$kind $points"
  done
}

# The same icon as an SVG document. SVG measures from pixel edges, so a pixel's centre is half a
# unit in and a rectangle reaches past its last pixel's centre by another half.
icon_svg() {
  local shape fill kind points corners
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
  for shape in "${icon_shapes[@]}"; do
    read -r fill kind points <<<"$shape"
    read -r -a corners <<<"${points//,/ }"
    case $kind in
      rectangle|roundrectangle)
        local x=${corners[0]} y=${corners[1]} radius=${corners[4]:-0}
        printf '  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>\n' "$x" "$y" \
          $((corners[2] - x + 1)) $((corners[3] - y + 1)) "$radius" "$fill" ;;
      polygon)
        local svg_points=() i
        for ((i = 0; i < ${#corners[@]}; i += 2)); do svg_points+=("${corners[i]}.5,${corners[i + 1]}.5"); done
        printf '  <polygon points="%s" fill="%s"/>\n' "${svg_points[*]}" "$fill" ;;
      *) echo "icon_svg: no SVG form for $kind" >&2; return 1 ;;
    esac
  done
  echo '</svg>'
}
