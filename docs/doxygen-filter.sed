# Doxygen reads only ///-style comments; the headers use //. A comment line of its own
# documents what follows it, a comment after a member that member.
s|^\([[:space:]]*\)//$|\1///|
s|^\([[:space:]]*\)// |\1/// |
s|\([;,]\)\([[:space:]]*\)// |\1\2///< |
# In the comments, # and \ are text, not Doxygen's link and command marks.
/\/\/\//s|\\|\\\\|g
/\/\/\//s|#|\\#|g
