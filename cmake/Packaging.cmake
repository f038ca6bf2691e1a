# Packages (filled in below).
