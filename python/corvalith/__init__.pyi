# What editors and type checkers see of the module; help(corvalith.calculate)
# and docs/python.md explain each argument and key.
from typing import (Any, Dict, List, Literal, Mapping, Optional, Sequence, Tuple, TypedDict,
                    Union)

import numpy
import numpy.typing

__version__: str

_Array = numpy.typing.NDArray[numpy.float64]
_Data = Union[str, bytes]
_Separator = Literal[".", ","]

class ThermalOutcome(TypedDict):
    inlet_pressure_mpa: float
    isothermal_inlet_pressure_mpa: float
    entry_temperature_c: _Array
    exit_temperature_c: _Array
    manifold_temperature_c: _Array

class CalculateOutcome(TypedDict):
    exit_code: int
    report: str
    messages: List[str]
    pressure_unit: str
    total_pressure: float
    uniformity_before: float
    position: _Array
    lip_opening_before: _Array
    outflow_before: _Array
    flow_deviation_before: _Array
    inlet_side_pressure_before: _Array
    middle_pressure_before: _Array
    slit2_entry_pressure_before: _Array
    lip_entry_pressure_before: _Array
    lip_opening_after: _Array
    outflow_after: _Array
    flow_deviation_after: _Array
    inlet_side_pressure_after: _Array
    middle_pressure_after: _Array
    slit2_entry_pressure_after: _Array
    lip_entry_pressure_after: _Array
    retention_time: _Array
    thermal: Optional[ThermalOutcome]

class DesignOutcome(TypedDict):
    exit_code: int
    messages: List[str]
    design: Optional[Dict[str, Any]]

class MaterialsOutcome(TypedDict):
    exit_code: int
    text: str
    messages: List[str]
    materials: List[Dict[str, Any]]

class FitFluidOutcome(TypedDict):
    exit_code: int
    text: str
    messages: List[str]
    entry: Optional[Dict[str, Any]]
    figure: Optional[Dict[str, Any]]

class _BoltsRefused(TypedDict):
    exit_code: int
    messages: List[str]

class BoltsOutcome(_BoltsRefused, total=False):
    """exit_code and messages always; the rest once the schedule is made."""

    gap_per_turn_mm: float
    condition_number: Optional[float]
    die_length_mm: float
    bolt: numpy.typing.NDArray[numpy.int64]
    x_mm: _Array
    current_mm: _Array
    target_mm: _Array
    change_um: _Array
    advance_mm: _Array
    turns: _Array
    degrees: _Array
    travel_um: _Array
    direction: List[Literal["out", "in", "leave"]]
    middle_mm: _Array
    adjusted_opening_mm: _Array
    targets: Literal["uniform-outflow", "adjusted-openings", "measured-profile"]
    predicted_deviation_percent: _Array
    largest_deviation_percent: float
    measured_percent: Optional[_Array]
    predicted_percent: Optional[_Array]
    target_percent: Optional[_Array]
    sheet_mm: Optional[_Array]
    measured_largest_percent: Optional[float]
    predicted_largest_percent: Optional[float]
    halves_differ_percent: Optional[float]
    sensitivity: Optional[_Array]

def calculate(
    data: _Data = "",
    separator: _Separator = ".",
    *,
    name: str = "data file",
    viscosity: Optional[float] = None,
    shear_rate: Optional[float] = None,
    flow_index: Optional[float] = None,
    fluid_from_file: bool = False,
    material: Optional[str] = None,
    melt: Optional[Mapping[str, Any]] = None,
    temperature: Optional[float] = None,
    converged: bool = False,
    melt_temperature: Optional[float] = None,
    wall_temperature: Optional[float] = None,
    zones: Optional[str] = None,
    adiabatic: bool = False,
    density: Optional[float] = None,
    heat_capacity: Optional[float] = None,
    conductivity: Optional[float] = None,
) -> CalculateOutcome: ...
def design(
    data: _Data = "",
    separator: _Separator = ".",
    *,
    name: str = "data file",
    manifold: Literal["taper", "constant-shear"] = "taper",
    path: Literal["straight", "inclined"] = "straight",
    slit1_end: Optional[float] = None,
    inlet_pressure: Optional[float] = None,
    radius_min: Optional[float] = None,
    radius_inlet: Optional[float] = None,
    viscosity: Optional[float] = None,
    shear_rate: Optional[float] = None,
    flow_index: Optional[float] = None,
    fluid_from_file: bool = False,
    material: Optional[str] = None,
    melt: Optional[Mapping[str, Any]] = None,
    temperature: Optional[float] = None,
    melt_temperature: Optional[float] = None,
    wall_temperature: Optional[float] = None,
    zones: Optional[str] = None,
    adiabatic: bool = False,
    density: Optional[float] = None,
    heat_capacity: Optional[float] = None,
    conductivity: Optional[float] = None,
) -> DesignOutcome: ...
def bolts(
    data: _Data = "",
    separator: _Separator = ".",
    *,
    name: str = "data file",
    pitch: float,
    first: float,
    lead: float,
    transmission: float = 1.0,
    min_turn: float = 0.0625,
    interpolate: Literal["linear", "cubic"] = "linear",
    current: Optional[Sequence[float]] = None,
    neighbour: Optional[Sequence[float]] = None,
    influence: Optional[Sequence[Sequence[float]]] = None,
    sensitivity: bool = False,
    viscosity: Optional[float] = None,
    shear_rate: Optional[float] = None,
    flow_index: Optional[float] = None,
    fluid_from_file: bool = False,
    material: Optional[str] = None,
    melt: Optional[Mapping[str, Any]] = None,
    temperature: Optional[float] = None,
    converged: bool = False,
    classic_targets: bool = False,
    measured: Optional[Sequence[Sequence[float]]] = None,
    target: Optional[Sequence[Sequence[float]]] = None,
    full_width: bool = False,
    sheet_width: Optional[float] = None,
    neck_in: Optional[float] = None,
    trim: float = 0.0,
    melt_temperature: Optional[float] = None,
    wall_temperature: Optional[float] = None,
    zones: Optional[str] = None,
    adiabatic: bool = False,
    density: Optional[float] = None,
    heat_capacity: Optional[float] = None,
    conductivity: Optional[float] = None,
) -> BoltsOutcome: ...
def materials(*, materials_file: Optional[str] = None) -> MaterialsOutcome: ...
def fit_fluid(
    file: str,
    *,
    model: Literal["power-law", "cross", "carreau-yasuda"] = "power-law",
    name: Optional[str] = None,
    shear_rate: Optional[float] = None,
    range: Optional[Tuple[float, float]] = None,
    figure: bool = False,
) -> FitFluidOutcome: ...
