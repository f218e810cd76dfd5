# windows_folder NAME: the Unix path of the folder a Windows variable names (LOCALAPPDATA,
# APPDATA…) in the current Wine prefix. Sourced by the test scripts.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
