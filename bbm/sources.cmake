# Scheme files in registry order.
set(NANDALG_BBM_SOURCES
)
