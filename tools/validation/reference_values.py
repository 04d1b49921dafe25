"""Published reference values of the validation report, each with its source.

Only values whose source is named here are used; where a value came through a secondary
source, the citation says so.
"""

# Conversion factors g: mean glandular dose per unit incident air kerma at the upper breast
# surface (no backscatter), 50 % glandular breast, mGy/mGy, by thickness (cm) and first HVL
# (mm Al). Dance 1990 and Dance et al. 2000, as tabulated in the European protocol;
# transcribed through a secondary source (a public dose calculator's data file), which also
# continues the table from 9 to 11 cm.
DANCE_G_HVLS = [0.30, 0.35, 0.40, 0.45, 0.50, 0.55, 0.60]
DANCE_G = {
    2.0: [0.390, 0.433, 0.473, 0.509, 0.543, 0.573, 0.587],
    3.0: [0.274, 0.309, 0.342, 0.374, 0.406, 0.437, 0.466],
    4.0: [0.207, 0.235, 0.261, 0.289, 0.318, 0.346, 0.374],
    4.5: [0.183, 0.208, 0.232, 0.258, 0.285, 0.311, 0.339],
    5.0: [0.164, 0.187, 0.209, 0.232, 0.258, 0.287, 0.310],
    6.0: [0.135, 0.154, 0.172, 0.192, 0.214, 0.236, 0.261],
    7.0: [0.114, 0.130, 0.145, 0.163, 0.177, 0.202, 0.224],
    8.0: [0.098, 0.112, 0.126, 0.140, 0.154, 0.175, 0.195],
    9.0: [0.0859, 0.0981, 0.1106, 0.1233, 0.1357, 0.1543, 0.1723],
    10.0: [0.0763, 0.0873, 0.0986, 0.1096, 0.1207, 0.1375, 0.1540],
    11.0: [0.0687, 0.0783, 0.0887, 0.0988, 0.1088, 0.1240, 0.1385],
}

# Cells of the g table whose step along HVL is uneven (typing errors in the copy, or in the
# original): (thickness cm, HVL). At 9 ... 11 cm the uneven step is the one from 0.50 to 0.55,
# so both of its cells are listed. A comparison flags, not hides, what uses them.
DANCE_G_FLAGGED = {(2.0, 0.60), (5.0, 0.55), (7.0, 0.50),
                   (9.0, 0.50), (9.0, 0.55), (10.0, 0.50), (10.0, 0.55),
                   (11.0, 0.50), (11.0, 0.55)}

# Spectrum factors s (Dance et al. 2000; Dance et al. 2009 for tungsten), by target/filter.
# MoMo, MoRh, RhRh and W-Rh: two independent secondary sources agree; RhAl and W-Ag: one
# source each. W/Al depends on the thickness (DANCE_S_W_AL below): None here.
DANCE_S = {"MoMo": 1.000, "MoRh": 1.017, "RhRh": 1.061, "W-Rh": 1.042, "RhAl": 1.044,
           "W-Ag": 1.042, "W-Al": None}

# s for W/Al (0.5 mm Al) by the thickness (mm) of the breast that a PMMA phantom stands for
# (IAEA Human Health Series No. 17, after Dance et al. 2009; via a public quality-control
# tool's table, one secondary source).
DANCE_S_W_AL = {21: 1.075, 32: 1.104, 45: 1.134, 53: 1.149, 60: 1.160, 75: 1.181, 90: 1.198,
                103: 1.208}

# The standard breasts that PMMA phantoms stand for (IAEA Human Health Series No. 17, p. 114,
# built on Dance et al. 2000; one secondary source): PMMA thickness (mm), breast thickness (mm),
# glandularity by weight (%: the protocols' typical breast of that thickness, women aged about
# 50-64), and g*c in mGy per mGy of incident air kerma at the upper surface (without s) at the
# HVLs of DANCE_G_HVLS. The same breasts give the typical glandularity by thickness; the C++
# copy of that column is audit/src/typical_glandularity.cpp (a test compares them).
STANDARD_BREASTS = [
    # (PMMA mm, breast mm, glandularity %, g*c at 0.30 ... 0.60 mm Al)
    (20, 21, 97, [0.336, 0.377, 0.415, 0.450, 0.482, 0.513, 0.539]),
    (30, 32, 67, [0.245, 0.277, 0.308, 0.338, 0.368, 0.399, 0.427]),
    (40, 45, 41, [0.191, 0.217, 0.241, 0.268, 0.296, 0.322, 0.351]),
    (45, 53, 29, [0.172, 0.196, 0.218, 0.242, 0.269, 0.297, 0.321]),
    (50, 60, 20, [0.157, 0.179, 0.198, 0.221, 0.245, 0.269, 0.296]),
    (60, 75, 9, [0.133, 0.151, 0.168, 0.187, 0.203, 0.230, 0.253]),
    (70, 90, 4, [0.112, 0.127, 0.142, 0.157, 0.173, 0.194, 0.215]),
    (80, 103, 3, [0.097, 0.110, 0.124, 0.136, 0.150, 0.169, 0.188]),
]

# Dance's breast: a 5 mm superficial layer of adipose tissue over a uniform mixture (Dance 1990;
# secondary sources). Dance's c table for other glandularities is not in the reference list:
# reference_lookup.c_estimate gives g*c / g of the standard breasts instead, an estimate.
DANCE_ADIPOSE_SHELL_MM = 5

# Typical first HVLs with a compression plate, mm Al (European protocol, 4th edition, 2006):
# (combination, kV) -> (HVL, tolerance).
PROTOCOL_HVL = {
    ("MoMo", 25): (0.33, 0.02), ("MoMo", 28): (0.36, 0.02), ("MoMo", 31): (0.39, 0.02),
    ("MoRh", 25): (0.40, 0.02), ("MoRh", 28): (0.42, 0.02), ("MoRh", 31): (0.44, 0.02),
    ("W-Rh", 25): (0.52, 0.03), ("W-Rh", 28): (0.54, 0.03), ("W-Rh", 31): (0.56, 0.03),
}

# The same table's rows for the beams of today's units: Rh/Rh, and W/Rh with the 0.050 mm Rh
# of the units it stands for (the spectrum window's W/Rh beam has 0.025 mm).
PROTOCOL_HVL_TODAY = {
    ("RhRh", 25): (0.38, 0.02), ("RhRh", 28): (0.43, 0.02), ("RhRh", 31): (0.48, 0.02),
    ("W-Rh50", 25): (0.52, 0.03), ("W-Rh50", 28): (0.54, 0.03), ("W-Rh50", 31): (0.56, 0.03),
}

# AAPM TG-195 (Sechopoulos et al. 2015), case 1: 30 kV Mo/Mo, 0.0386 mm Mo, 15 degree anode.
TG195_MOMO_30KV_HVL = 0.3431

CITATIONS = {
    "dance1990": "D. R. Dance, Monte Carlo calculation of conversion factors for the estimation "
                 "of mean glandular breast dose, Phys. Med. Biol. 35 (1990) 1211–1219.",
    "dance2000": "D. R. Dance, C. L. Skinner, K. C. Young, J. R. Beckett, C. J. Kotre, Additional "
                 "factors for the estimation of mean glandular breast dose using the UK mammography "
                 "dosimetry protocol, Phys. Med. Biol. 45 (2000) 3225–3240.",
    "dance2009": "D. R. Dance, K. C. Young, R. E. van Engen, Further factors for the estimation of mean "
                 "glandular dose using the United Kingdom, European and IAEA breast dosimetry protocols, "
                 "Phys. Med. Biol. 54 (2009) 4361–4372.",
    "dance2014": "D R Dance and K C Young, Estimation of mean glandular dose for contrast enhanced digital "
                 "mammography: factors for use with the UK, European and IAEA breast dosimetry protocols, "
                 "Phys. Med. Biol. 59 (2014) 2127-2137.",
    "xraylib": "T. Schoonjans et al., The xraylib library for X-ray-matter interactions. Recent developments, "
               "Spectrochimica Acta B 66 (2011) 776-784; version 4.0 (Debian 12), line energies and radiative "
               "rates of Elam, Ravel and Sieber, Radiat. Phys. Chem. 63 (2002) 121-128.",
    "euref": "European guidelines for quality assurance in breast cancer screening and diagnosis, "
             "4th edition (European Commission, 2006): the European protocol for the quality control "
             "of the physical and technical aspects of mammography screening.",
    "boone1999": "J. M. Boone, Glandular breast dose for monoenergetic and high-energy x-ray beams: "
                 "Monte Carlo assessment, Radiology 213 (1999) 23–37.",
    "boone2002": "J. M. Boone, Normalized glandular dose (DgN) coefficients for arbitrary x-ray spectra "
                 "in mammography: computer-fit values of Monte Carlo derived data, Med. Phys. 29 (2002) "
                 "869–875.",
    "hammerstein1979": "G. R. Hammerstein, D. W. Miller, D. R. White, M. E. Masterson, H. Q. Woodard, "
                       "J. S. Laughlin, Absorbed radiation dose in mammography, Radiology 130 (1979) 485–491.",
    "iaea17": "International Atomic Energy Agency, Quality Assurance Programme for Digital Mammography, "
              "IAEA Human Health Series No. 17 (IAEA, Vienna, 2011).",
    "tg195": "I. Sechopoulos et al., Monte Carlo reference data sets for imaging research: the report "
             "of AAPM Task Group 195, AAPM Report No. 195 (American Association of Physicists in "
             "Medicine, 2015); its executive summary: Med. Phys. 42 (2015) 5679–5691.",
    "nist": "J. H. Hubbell, S. M. Seltzer, Tables of X-ray mass attenuation coefficients and mass "
            "energy-absorption coefficients, NIST Standard Reference Database 126 (NISTIR 5632, 1995; "
            "online version 1.4, 2004).",
    "mqsa": "U.S. Code of Federal Regulations, 21 CFR 1020.30(m): minimum HVL of mammography units, "
            "kVp/100 + 0.03 mm Al (measured with the compression device in the beam).",
}

# AAPM TG-195 (Sechopoulos et al. 2015), case 3 with the tube at 15° (one projection of a
# tomosynthesis sweep): the energy imparted per history (eV) to the breast without its skin and
# to the seven volumes of interest, as the mean of the report's codes and their lowest and
# highest value. The report's tables as a public validation of a general-purpose Monte Carlo code
# quotes them (DXMClib, validation/validation.cpp, TG195Case3AbsorbedEnergy) [tg195, dxmclib].
# Keyed by the beam: (mean, min, max) for the breast, then per volume of interest 1 ... 7.
TG195_CASE3_15DEG = {
    "16.8 keV": {
        "breast": (4577.743, 4565.2, 4588.2),
        "vois": [(15.217, 14.965, 15.351), (16.836, 16.574, 16.994), (16.943, 16.651, 17.074),
                 (16.431, 16.158, 16.569), (18.370, 18.031, 18.595), (5.043, 4.970, 5.086),
                 (54.974, 53.898, 55.480)],
    },
    "30 kVp": {
        "breast": (4188.833, 4176.5, 4198.2),
        "vois": [(14.390, 14.346, 14.432), (15.825, 15.786, 15.875), (15.972, 15.944, 16.007),
                 (15.445, 15.402, 15.490), (17.171, 17.124, 17.219), (5.619, 5.597, 5.646),
                 (49.022, 48.883, 49.154)],
    },
}

# The same at 0° (the mammography of case 3), from the same source.
TG195_CASE3_0DEG = {
    "16.8 keV": {
        "breast": (4697.333, 4691.0, 4700.5),
        "vois": [(17.692, 17.462, 17.794), (18.070, 17.931, 18.329), (17.865, 17.303, 18.074),
                 (17.262, 16.472, 17.550), (17.768, 17.727, 17.801), (5.417, 4.965, 5.587),
                 (56.017, 55.232, 56.299)],
    },
    "30 kVp": {
        "breast": (4293.433, 4287.4, 4296.8),
        "vois": [(16.502, 16.471, 16.528), (16.658, 16.635, 16.691), (16.814, 16.779, 16.839),
                 (16.249, 16.227, 16.271), (16.521, 16.475, 16.548), (6.041, 6.023, 6.051),
                 (50.041, 49.981, 50.075)],
    },
}

# The tube's sweeps whose t-factors Dance, Young and van Engen (2011) tabulate were not found in
# the published material available to this project: the report states so and gives this
# system's own T = D(sweep) / D(0°, same loading) for the units of data/tomosynthesis_sweeps.tsv.

CITATIONS.update({
    "dance2011": "D. R. Dance, K. C. Young, R. E. van Engen, Estimation of mean glandular dose for breast "
                 "tomosynthesis: factors for use with the UK, European and IAEA breast dosimetry protocols, "
                 "Phys. Med. Biol. 56 (2011) 453–471.",
    "dxmclib": "E. Andersen, DXMClib, a Monte Carlo library for dose in diagnostic x-ray imaging: its "
               "validation against AAPM TG-195 (validation/validation.cpp, github.com/medicalphysics/DXMClib), "
               "which quotes the report's results for case 3 at 0° and 15°.",
})
