# Our own layer in place of the data-file library, the core string type and
# the host's busy indication.
